/*
 * Lets an operator filter the site's identifiers, tick those nobody holds and delete them
 * together. FormShow resets lists and dates, CurrentFilter turns the controls into a query filter,
 * OpenFilteredIdentifiers reads the rows and FillGrid rebuilds the grid. A changed filter control
 * leaves the grid alone until the apply button or a delete runs FillGrid again. The ids live in
 * the grid cells, so sorting needs no parallel list, and filling_ keeps changes made by code from
 * being handled as user clicks.
 */
#include "workstation/users/TDialogIdentifiantGestion.h"

#include "common/DateFieldTyping.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/IdentifierTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

using Query = IdentifierManagementQuery;

// Entry numbers in MessageTable. The filter lists take consecutive entries, types 70 to 72 and
// statuses 74 to 78, and CurrentFilter passes on the position in the list, so reordering the texts
// would change what a choice filters on.
constexpr int kTextReadError = 3;
constexpr int kTextDeleteError = 6;
constexpr int kTextIdentifiers = 69;
constexpr int kFirstTypeText = 70;
constexpr int kTypeCount = 3; // personal codes are never offered
constexpr int kFirstStatusText = 74;
constexpr int kStatusCount = 5;

QCheckBox* Tick(const QString& text, QWidget* parent, QLayout* layout) {
    auto* box = new QCheckBox(text, parent);
    layout->addWidget(box);
    return box;
}

} // namespace

TDialogIdentifiantGestion::TDialogIdentifiantGestion(QWidget* owner, Session* session,
                                                     const AccessContext& context)
    : QDialog(owner), session_(session), context_(context) {
    setObjectName(QStringLiteral("DialogIdentifiantGestion"));
    setWindowTitle(QStringLiteral("Gestion des identifiants "));
    setProperty("HelpContext", HelpContext);
    resize(800, 600);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Filtrage des identifiants"), this);
    BuildFilterControls(group);
    layout->addWidget(group);

    InfoPanel = new QLabel(this);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setAlignment(Qt::AlignCenter);
    layout->addWidget(InfoPanel);
    BuildGrid();
    layout->addWidget(AdvStringGridId, 1);

    auto* buttons = new QHBoxLayout;
    buttonDelete = new QPushButton(QStringLiteral("Supprimer"), this);
    buttonClose = new QPushButton(QStringLiteral("Annuler"), this);
    // The closing button is the default one, so Enter pressed in a field leaves the dialog and
    // does not start a delete.
    buttonClose->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(buttonDelete);
    buttons->addWidget(buttonClose);
    layout->addLayout(buttons);
    connect(buttonDelete, &QPushButton::clicked, this, [this] { buttonDeleteClick(); });
    connect(buttonClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TDialogIdentifiantGestion::BuildFilterControls(QWidget* group) {
    auto* row = new QHBoxLayout(group);

    auto* sectors = new QGroupBox(QStringLiteral(" Secteurs "), group);
    auto* sectorsLayout = new QVBoxLayout(sectors);
    CheckBoxSociete = Tick(QStringLiteral("Filtrage Par Secteurs"), sectors, sectorsLayout);
    lboxSocietes = new QListWidget(sectors);
    sectorsLayout->addWidget(lboxSocietes);
    row->addWidget(sectors);
    // setChecked does not raise clicked, which is why FormShow calls these handlers itself. The
    // list's itemChanged below also fires for changes made by code, so FormShow has to block it
    // while filling.
    connect(CheckBoxSociete, &QCheckBox::clicked, this, [this] { CheckBoxSocieteClick(); });
    connect(lboxSocietes, &QListWidget::itemChanged, this, [this] { lboxSocietesClickCheck(); });

    auto* column = new QVBoxLayout;
    auto* type = new QGroupBox(QStringLiteral("Type"), group);
    auto* typeLayout = new QVBoxLayout(type);
    CheckBoxTypeSelect = Tick(QStringLiteral("Filtrer par Type"), type, typeLayout);
    ComboBoxTypeSelect = new QComboBox(type);
    typeLayout->addWidget(ComboBoxTypeSelect);
    column->addWidget(type);
    connect(CheckBoxTypeSelect, &QCheckBox::clicked, this, [this] { CheckBoxTypeSelectClick(); });

    auto* status = new QGroupBox(QStringLiteral("Statut"), group);
    auto* statusLayout = new QVBoxLayout(status);
    CheckBoxStatusSelect = Tick(QStringLiteral("Filtrer par Statut"), status, statusLayout);
    ComboBoxStatusSelect = new QComboBox(status);
    statusLayout->addWidget(ComboBoxStatusSelect);
    column->addWidget(status);
    row->addLayout(column);
    connect(CheckBoxStatusSelect, &QCheckBox::clicked, this,
            [this] { CheckBoxStatusSelectClick(); });

    column = new QVBoxLayout;
    auto* date = new QGroupBox(QStringLiteral("Date"), group);
    auto* dateLayout = new QVBoxLayout(date);
    CheckBoxDateFiltering =
        Tick(QStringLiteral("Filtrage par date de création  "), date, dateLayout);
    auto* days = new QHBoxLayout;
    LabelStart = new QLabel(QStringLiteral("Du"), date);
    DateTimePickerStart = new QDateEdit(date);
    LabelEnd = new QLabel(QStringLiteral("au"), date);
    DateTimePickerEnd = new QDateEdit(date);
    for (QDateEdit* field : {DateTimePickerStart, DateTimePickerEnd}) {
        field->setCalendarPopup(true);
        // Typed digits, with or without separators, go into the section at the cursor.
        DateFieldTyping::Install(field, context_.messages);
    }
    days->addWidget(LabelStart);
    days->addWidget(DateTimePickerStart);
    days->addWidget(LabelEnd);
    days->addWidget(DateTimePickerEnd);
    dateLayout->addLayout(days);
    column->addWidget(date);
    connect(CheckBoxDateFiltering, &QCheckBox::clicked, this,
            [this] { CheckBoxDateFilteringClick(); });
    connect(DateTimePickerStart, &QDateEdit::dateChanged, this,
            [this] { DateTimePickerStartChange(); });
    // editingFinished waits until the user leaves the field or presses Enter, so an end date still
    // being typed is not corrected halfway. setDate does not raise it, so the correction cannot
    // call itself.
    connect(DateTimePickerEnd, &QDateEdit::editingFinished, this,
            [this] { DateTimePickerEndCloseUp(); });

    auto* assignment = new QGroupBox(QStringLiteral("Attributions"), group);
    auto* assignmentLayout = new QHBoxLayout(assignment);
    RadioGroupAssociation = new QButtonGroup(this);
    const QString choices[] = {QStringLiteral("Non filtré"), QStringLiteral("Attribués"),
                               QStringLiteral("Libre")};
    // The ids 0, 1 and 2 are what checkedId returns and CurrentFilter hands on as the assignment,
    // so the order of the choices carries meaning. Query::Unfiltered must be one of them, since
    // button() gives null for an unknown id.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(choices[i], assignment);
        RadioGroupAssociation->addButton(radio, i);
        assignmentLayout->addWidget(radio);
    }
    RadioGroupAssociation->button(Query::Unfiltered)->setChecked(true);
    column->addWidget(assignment);
    ButtonFilterApply = new QPushButton(QStringLiteral("Appliquer le filtre"), group);
    column->addWidget(ButtonFilterApply);
    row->addLayout(column);
    connect(ButtonFilterApply, &QPushButton::clicked, this, [this] { ButtonFilterApplyClick(); });
}

void TDialogIdentifiantGestion::BuildGrid() {
    AdvStringGridId = new QTableWidget(0, ColumnCount, this);
    AdvStringGridId->setObjectName(QStringLiteral("AdvStringGridId"));
    AdvStringGridId->setHorizontalHeaderLabels(
        {QStringLiteral("Numéro"), QStringLiteral("Date de Création"), QStringLiteral("Statut"),
         QStringLiteral("Type"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
         QStringLiteral("Sélection")});
    AdvStringGridId->verticalHeader()->hide();
    AdvStringGridId->setAlternatingRowColors(true);
    AdvStringGridId->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvStringGridId->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = AdvStringGridId->horizontalHeader();
    // The mode for all sections comes first and is then overridden for the tick column; in the
    // other order that column would stretch too.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(SelectionColumn, QHeaderView::Fixed);
    header->resizeSection(SelectionColumn, fontMetrics().horizontalAdvance(QStringLiteral("XX")) +
                                               style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The header keeps its own title text beside the box: the box sits at the section's left.
    CheckBoxTitle = new QCheckBox(header->viewport());
    CheckBoxTitle->setObjectName(QStringLiteral("CheckBoxTitle"));
    // The box is a plain child of the viewport and in no layout, so it is moved by hand: the event
    // filter covers a resized viewport, sectionResized a changed column.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this] { PlaceTitleCheckBox(); });
    connect(CheckBoxTitle, &QCheckBox::clicked, this, [this] { AdvStringGridIdCheckBoxClick(-1); });
    // setItem and setCheckState raise itemChanged as well. Without filling_, a fill or a click on
    // the title box would enter the handler row by row, and each call scans the whole grid.
    connect(AdvStringGridId, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == SelectionColumn)
            AdvStringGridIdCheckBoxClick(item->row());
    });
}

// The box sits 2 pixels inside the tick column and centred in height: a 24 pixel header and a 16
// pixel box leave (24 - 16) / 2 = 4 pixels above it.
void TDialogIdentifiantGestion::PlaceTitleCheckBox() {
    QHeaderView* header = AdvStringGridId->horizontalHeader();
    const QSize size = CheckBoxTitle->sizeHint();
    CheckBoxTitle->setGeometry(header->sectionViewportPosition(SelectionColumn) + 2,
                               (header->height() - size.height()) / 2, size.width(), size.height());
}

bool TDialogIdentifiantGestion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        PlaceTitleCheckBox();
    return QDialog::eventFilter(watched, event);
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. It is skipped so that the user's ticks and dates survive; a show asked for by the
// program runs FormShow again.
void TDialogIdentifiantGestion::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Lists, sector mask and dates must be ready before FillGrid reads the filter from them, so it
// comes last. The filter check boxes and the assignment choice are not reset: a second show keeps
// them, while both combo boxes return to their first entry.
void TDialogIdentifiantGestion::FormShow() {
    buttonDelete->setEnabled(false);
    ComboBoxStatusSelect->clear();
    for (int i = 0; i < kStatusCount; ++i)
        ComboBoxStatusSelect->addItem(MessageTable::Textes(kFirstStatusText + i));
    ComboBoxTypeSelect->clear();
    for (int i = 0; i < kTypeCount; ++i)
        ComboBoxTypeSelect->addItem(MessageTable::Textes(kFirstTypeText + i));
    ComboBoxStatusSelect->setCurrentIndex(0);
    ComboBoxTypeSelect->setCurrentIndex(0);
    CheckBoxStatusSelectClick();
    CheckBoxTypeSelectClick();

    // The sectors the operator sees (all for operator 1), all ticked.
    {
        // An item joins the list as it is constructed, so setting its data or check state would
        // run lboxSocietesClickCheck on a half-filled list. With signals blocked, the mask is
        // worked out once after the loop.
        const QSignalBlocker blocker(lboxSocietes);
        lboxSocietes->clear();
        TextObjectList sectors;
        if (context_.site)
            context_.site->ListSectors(sectors);
        for (const auto& sector : sectors) {
            auto* item = new QListWidgetItem(sector.first, lboxSocietes);
            item->setData(Qt::UserRole, sector.second);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    lboxSocietesClickCheck();
    CheckBoxSocieteClick();

    {
        // The start is set silently, because its change would make DateTimePickerStartChange
        // choose the end. The end is then set here to the day after today.
        const QSignalBlocker blocker(DateTimePickerStart);
        DateTimePickerStart->setDate(QDate::currentDate());
    }
    DateTimePickerEnd->setDate(QDate::currentDate().addDays(1));
    CheckBoxDateFilteringClick();
    PlaceTitleCheckBox();
    FillGrid();
}

// The chosen values go in whether or not their box is ticked; the flags beside them tell which
// ones count. The sector mask is the one lboxSocietesClickCheck last worked out.
Query::Filter TDialogIdentifiantGestion::CurrentFilter() const {
    Query::Filter filter;
    filter.bySectors = CheckBoxSociete->isChecked();
    filter.sectors = filterSectors_;
    filter.assignment = RadioGroupAssociation->checkedId();
    filter.byStatus = CheckBoxStatusSelect->isChecked();
    filter.status = ComboBoxStatusSelect->currentIndex();
    filter.byType = CheckBoxTypeSelect->isChecked();
    filter.type = ComboBoxTypeSelect->currentIndex();
    filter.byDate = CheckBoxDateFiltering->isChecked();
    filter.start = DateTimePickerStart->date();
    filter.end = DateTimePickerEnd->date();
    return filter;
}

void TDialogIdentifiantGestion::Error(const QString& text) const {
    if (context_.messages)
        context_.messages->Error(text);
}

// The total is asked for without the filter, so InfoPanel can set the filtered rows against it. A
// missing site is treated as a failed read, and both leave 0 instead of an earlier count.
void TDialogIdentifiantGestion::CountAllIdentifiers() {
    if (!context_.site || !SiteOperationSupport::IsSuccess(
                              Query::CountAll(context_.site->ConnexionSite(), totalCount_))) {
        Error(MessageTable::Textes(kTextReadError));
        totalCount_ = 0;
    }
}

// The operator's own id and sector mask go into the query beside the sectors he ticked. After a
// failure rows is empty, not partly filled, and the error has already been shown.
bool TDialogIdentifiantGestion::OpenFilteredIdentifiers(QList<IdentifierRow>& rows) {
    const FicheOperateur& record = AccessContext::OperatorOf(session_);
    const SiteOperator op{record.Id, record.SectorMask};
    rows.clear();
    if (!context_.site ||
        !SiteOperationSupport::IsSuccess(IdentifierListQuery::Read(
            context_.site->ConnexionSite(), Query::Build(CurrentFilter(), op), rows))) {
        rows.clear();
        Error(MessageTable::Textes(kTextReadError));
        return false;
    }
    return true;
}

void TDialogIdentifiantGestion::FillGrid() {
    CountAllIdentifiers();
    QList<IdentifierRow> rows;
    // The result needs no test: a failed read leaves no rows, and the grid is then emptied.
    OpenFilteredIdentifiers(rows);

    filling_ = true;
    AdvStringGridId->setUpdatesEnabled(false);
    // Sorting must be off while cells are set. With it on, an item placed in the sorted column
    // moves its row at once, and the remaining cells would land in another row.
    AdvStringGridId->setSortingEnabled(false);
    AdvStringGridId->clearContents();
    AdvStringGridId->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const IdentifierRow& row = rows[r];
        const QString cells[] = {row.number,
                                 Query::CreatedText(row.created),
                                 IdentifierTexts::StatusText(row.status),
                                 IdentifierTexts::TypeText(row.type),
                                 row.HasHolder() ? row.surname : QString(),
                                 row.HasHolder() ? row.firstName : QString()};
        for (int c = 0; c < SelectionColumn; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            AdvStringGridId->setItem(r, c, item);
        }
        AdvStringGridId->item(r, 0)->setData(IdRole, row.id);
        auto* tick = new QTableWidgetItem;
        // A row with a holder gets no check state, so no box is drawn, and the title click and
        // TickedIds pass over it by its missing flag.
        if (!row.HasHolder()) {
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
        } else {
            tick->setFlags(Qt::ItemIsEnabled);
        }
        AdvStringGridId->setItem(r, SelectionColumn, tick);
    }
    // This sorts at once by the header's current column, so from here on grid row r need not be
    // rows[r].
    AdvStringGridId->setSortingEnabled(true);
    AdvStringGridId->setUpdatesEnabled(true);
    filling_ = false;

    // The new rows all start unticked, so title box, allTicked_ and delete button are put back to
    // match. Ticks made before a refill are lost.
    SetTitleTicked(false);
    allTicked_ = false;
    buttonDelete->setEnabled(false);
    InfoPanel->setText(QString::number(rows.size()) + QStringLiteral(" / ") +
                       QString::number(totalCount_) + QLatin1Char(' ') +
                       MessageTable::Textes(kTextIdentifiers));
}

void TDialogIdentifiantGestion::SetTitleTicked(bool ticked) {
    const QSignalBlocker blocker(CheckBoxTitle);
    CheckBoxTitle->setChecked(ticked);
}

qint32 TDialogIdentifiantGestion::RowId(int row) const {
    const QTableWidgetItem* item = AdvStringGridId->item(row, 0);
    return item ? item->data(IdRole).toInt() : 0;
}

QList<qint32> TDialogIdentifiantGestion::TickedIds() const {
    QList<qint32> ids;
    for (int r = 0; r < AdvStringGridId->rowCount(); ++r) {
        const QTableWidgetItem* tick = AdvStringGridId->item(r, SelectionColumn);
        if (tick && (tick->flags() & Qt::ItemIsUserCheckable) && tick->checkState() == Qt::Checked)
            ids << RowId(r);
    }
    return ids;
}

// A click on the title writes its state to all free rows; a click on a row changes no other row.
// allTicked_ holds the state of the last title click: after a ticking one, unticking a row clears
// the title box, but ticking that row again does not bring it back.
void TDialogIdentifiantGestion::AdvStringGridIdCheckBoxClick(int row) {
    if (row < 0) {
        const bool ticked = CheckBoxTitle->isChecked();
        filling_ = true;
        for (int r = 0; r < AdvStringGridId->rowCount(); ++r) {
            QTableWidgetItem* tick = AdvStringGridId->item(r, SelectionColumn);
            if (tick && (tick->flags() & Qt::ItemIsUserCheckable))
                tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
        filling_ = false;
        allTicked_ = ticked;
    } else {
        const QTableWidgetItem* tick = AdvStringGridId->item(row, SelectionColumn);
        if (allTicked_ && tick && tick->checkState() != Qt::Checked)
            SetTitleTicked(false);
    }
    // The ticks are counted anew after either kind of click. With none left the title box is
    // cleared too, for instance when it was clicked in a grid where all rows have a holder.
    const bool any = !TickedIds().isEmpty();
    buttonDelete->setEnabled(any);
    if (!any)
        SetTitleTicked(false);
}

QString TDialogIdentifiantGestion::KeptText(const QStringList& numbers) {
    return QString::fromUtf8(
               "Ces identifiants ont été attribués entre-temps et sont conservés :\n") +
           numbers.join(QLatin1Char('\n'));
}

// Ids and numbers are taken from the grid before the delete, because FillGrid throws the rows away
// and a kept identifier may no longer pass the filter afterwards.
void TDialogIdentifiantGestion::buttonDeleteClick() {
    const QList<qint32> ids = TickedIds();
    if (!context_.site)
        return;
    // The numbers as the grid shows them, for the identifiers that are kept.
    QHash<qint32, QString> numbers;
    for (int r = 0; r < AdvStringGridId->rowCount(); ++r)
        numbers.insert(RowId(r), AdvStringGridId->item(r, 0)->text());
    const Query::Deletion deletion = Query::DeleteAll(*context_.site, ids);
    if (deletion.failed)
        Error(MessageTable::Textes(kTextDeleteError));
    // The refill also follows a failed delete, so the grid shows what the database now holds
    // before the kept identifiers are named.
    FillGrid();
    if (!deletion.kept.isEmpty() && context_.messages) {
        QStringList kept;
        for (const qint32 id : deletion.kept)
            kept << numbers.value(id);
        context_.messages->Information(KeptText(kept));
    }
}

// Switching the sector filter off greys the list but leaves its ticks and the mask, so switching
// it on again brings back the earlier choice.
void TDialogIdentifiantGestion::CheckBoxSocieteClick() {
    lboxSocietes->setEnabled(CheckBoxSociete->isChecked());
}

// The mask is rebuilt from all ticked sectors at each change, not adjusted for one, so it cannot
// drift from the list.
void TDialogIdentifiantGestion::lboxSocietesClickCheck() {
    QList<qint32> ids;
    for (int i = 0; i < lboxSocietes->count(); ++i)
        if (lboxSocietes->item(i)->checkState() == Qt::Checked)
            ids << lboxSocietes->item(i)->data(Qt::UserRole).toInt();
    Query::MaskOf(ids, filterSectors_);
}

void TDialogIdentifiantGestion::CheckBoxTypeSelectClick() {
    ComboBoxTypeSelect->setVisible(CheckBoxTypeSelect->isChecked());
}

void TDialogIdentifiantGestion::CheckBoxStatusSelectClick() {
    ComboBoxStatusSelect->setVisible(CheckBoxStatusSelect->isChecked());
}

void TDialogIdentifiantGestion::CheckBoxDateFilteringClick() {
    const bool shown = CheckBoxDateFiltering->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelStart, DateTimePickerStart, LabelEnd,
                                                      DateTimePickerEnd})
        w->setVisible(shown);
}

// The end is derived from the new start alone and replaces the one chosen before.
void TDialogIdentifiantGestion::DateTimePickerStartChange() {
    DateTimePickerEnd->setDate(Query::EndAfterStartChange(DateTimePickerStart->date()));
}

// Here the result depends on both dates, and it is written back to the field, where CurrentFilter
// reads it.
void TDialogIdentifiantGestion::DateTimePickerEndCloseUp() {
    DateTimePickerEnd->setDate(
        Query::EndAfterEndChosen(DateTimePickerStart->date(), DateTimePickerEnd->date()));
}

} // namespace tess
