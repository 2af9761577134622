/*
 * Runs a command window as a series of dispatches: a frame goes out through FrameExploitation, the
 * controls are disabled, and WM_COMMAND_DISPATCH_DONE brings control back to OnDispatchDone.
 * commanded_ tells the two kinds of dispatch apart: -1 for a state query, otherwise the number of
 * the commanded entity. Rows must be loaded before the states are made, and the states made before
 * a query is sent, because the answers are written into them. What differs between windows comes
 * from the virtual methods these steps call.
 */
#include "workstation/commands/CommandWindowBase.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/PictureHelpers.h"
#include "common/WindowTextTranslator.h"
#include "common/commands/TCommandTargets.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "workstation/commands/CommandCellDelegate.h"
#include "workstation/commands/CommandRightGate.h"
#include "workstation/commands/CommandWindowLook.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/core/Session.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

constexpr int kPictureSize = 32;

} // namespace

// Loads no rows and sends no query; FormCreate does both. mayCommand_ is read once here, so a
// right changed while the window is open does not alter it.
CommandWindowBase::CommandWindowBase(QWidget* owner, Session* session,
                                     const CommandContext& context, const QString& name,
                                     const QStringList& headings, const QStringList& pictureNames,
                                     const QStringList& texts)
    : QDialog(owner), session_(session), context_(context),
      mayCommand_(context.MayCommand(session)) {
    setObjectName(name);
    ApplyCommandWindowLook(*this);

    for (const QString& picture : pictureNames)
        AddResourceBitmapToImageList(picture, kPictureSize, kPictureSize, pictures_);

    FrameExploitation = new TFrameExploitation(Messages(), context_.database, this);

    Grid = new QTableWidget(1, int(headings.size()), this);
    Grid->setHorizontalHeaderLabels(headings);
    Grid->verticalHeader()->hide();
    // 32 + 2 gives rows of 34 pixels: the delegate's inset of 1 above the picture and 1 left below
    // it.
    Grid->verticalHeader()->setDefaultSectionSize(kPictureSize + 2);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setIconSize(QSize(kPictureSize, kPictureSize));
    // The delegate holds references to states_ and pictures_, so a change to either shows at the
    // next repaint without the delegate being told.
    delegate_ = new CommandCellDelegate(states_, pictures_, Grid);
    Grid->setItemDelegate(delegate_);
    connect(Grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SelectCell(row); });

    GroupBox_Commande = new QGroupBox(QStringLiteral("Commande"), this);
    GroupBox_Commande->setObjectName(QStringLiteral("GroupBox_Commande"));
    commandLayout_ = new QGridLayout(GroupBox_Commande);
    SelectedLabel = new QLabel(GroupBox_Commande);
    // The chosen row's label, written to the journal as it is.
    WindowTextTranslator::KeepStoredTexts(SelectedLabel);
    QFont bold = SelectedLabel->font();
    bold.setBold(true);
    SelectedLabel->setFont(bold);
    QPalette labelPalette = SelectedLabel->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(0, 0, 160));
    SelectedLabel->setPalette(labelPalette);
    Button_Valide_Commande =
        new QPushButton(QStringLiteral("Valider la commande"), GroupBox_Commande);
    Button_Valide_Commande->setObjectName(QStringLiteral("Button_Valide_Commande"));
    // The right is checked outside the virtual handler, so a click is covered in a window that
    // overrides the handler too.
    connect(Button_Valide_Commande, &QPushButton::clicked, this, [this] {
        if (mayCommand_)
            Button_Valide_CommandeClick();
    });

    Texts = new QListWidget(this);
    Texts->addItems(texts);
    Texts->hide();

    mainLayout_ = new QVBoxLayout(this);
    mainLayout_->addWidget(FrameExploitation);
    mainLayout_->addWidget(Grid, 1);
    mainLayout_->addWidget(GroupBox_Commande);

    // An operator who may only consult the window's key sees it and its states; its commands
    // stay disabled.
    if (!mayCommand_)
        (new CommandRightGate(this))->Hold(GroupBox_Commande);
}

CommandWindowBase::~CommandWindowBase() = default;

// Reaches pure virtual methods such as Rows, which cannot be called from this class's own
// constructor.
void CommandWindowBase::FormCreate() {
    SelectedLabel->clear();
    commanded_ = -1;
    queried_ = 0;
    FrameExploitation->LoadTargets();
    LoadRows();
    ResetStates();
    // LoadRows leaves one empty row for an empty list, so an empty first cell means there is no
    // entity to query for.
    if (!CellText(0, 0).isEmpty())
        SendStateQuery();
    else
        SetCommandsEnabled(false);
}

// --- rows

QString CommandWindowBase::LoadErrorText(const QString&) const {
    return DatabaseErrorText();
}

void CommandWindowBase::LoadRows() {
    const RowQuery query = Rows();
    QStringList numbers;
    QStringList labels;
    QSqlDatabase db = Database();
    QSqlQuery read(db);
    const int code =
        SiteOperationSupport::Select(read, query.sql, query.values, [&](const QSqlQuery& row) {
            const QSqlRecord record = row.record();
            // Only the letter "N" drops a row; "O", "E" and an empty letter keep it.
            if (!query.validityColumn.isEmpty() && SiteOperationSupport::TrimmedChar(record.value(
                                                       query.validityColumn)) == QLatin1String("N"))
                return true;
            numbers << record.value(query.numberColumn).toString();
            labels << SiteOperationSupport::TrimmedChar(record.value(query.labelColumn));
            return true;
        });
    // An empty list keeps the grid's one empty row.
    Grid->clearContents();
    Grid->setRowCount(qMax(1, int(numbers.size())));
    for (int row = 0; row < numbers.size(); ++row) {
        SetCell(row, 0, numbers.at(row));
        SetCell(row, 1, labels.at(row));
    }
    // The failure is told after the grid is filled, so the rows read before it are kept.
    if (!SiteOperationSupport::IsSuccess(code))
        Messages().Error(LoadErrorText(read.lastError().text()));
}

void CommandWindowBase::ResetStates() {
    // The size is taken from the grid, so this must follow each change of its row count.
    states_.Reset(Grid->rowCount(), Grid->columnCount());
    Redraw();
}

// --- the query

int CommandWindowBase::ControllerOfRow(int) const {
    // The default suits a window that queries one controller, to which all its rows then belong. A
    // query to every target does not set queried_, and ShowAnswers skips the rows of controller 0,
    // so a window of that kind needs its own rule.
    return queried_;
}

void CommandWindowBase::SendStateQuery() {
    SetCommandsEnabled(false);
    // Without any target the query reaches no controller, but the dispatch still runs its
    // watchdog: the status line ends on "pas de réponse" instead of waiting for ever, and the
    // window stays without states.
    const int first = FrameExploitation->FirstTarget();
    if (QueriesEveryTarget() || first == 0) {
        FrameExploitation->Send(StateQuery(), 0, TCommandTargets::AllTargets);
    } else {
        // Noted before sending, since ControllerOfRow uses it to find the answer's slot when the
        // dispatch ends.
        queried_ = first;
        FrameExploitation->Send(StateQuery(), 0, first);
    }
}

void CommandWindowBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QHeaderView* titles = Grid->horizontalHeader();
    // Columns are only widened: one of 100 pixels whose title needs 140 becomes 140, and one of
    // 200 stays at 200.
    for (int column = 0; column < Grid->columnCount(); ++column)
        if (!Grid->isColumnHidden(column))
            Grid->setColumnWidth(column,
                                 qMax(Grid->columnWidth(column), titles->sectionSizeHint(column)));
}

bool CommandWindowBase::ShowAnswers() {
    bool shown = false;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        if (CellText(row, 0).isEmpty())
            continue;
        const int controller = ControllerOfRow(row);
        // Slots are asked for only from 1 to MaxControllers; the 0 left when there was no first
        // target stops here.
        if (controller < 1 || controller > MaxControllers)
            continue;
        const TCommandAnswer answer(FrameExploitation->Slot(controller));
        if (!answer.IsQueryAnswer())
            continue;
        // ShowRowState stands first so that it runs even when an earlier row was shown; with
        // `shown` first, || would skip the call.
        shown = ShowRowState(row, answer) || shown;
    }
    Redraw();
    return shown;
}

void CommandWindowBase::ShowQueryAnswer() {
    // Without an answer for at least one row, the controls disabled by SendStateQuery stay
    // disabled.
    if (!ShowAnswers())
        return;
    FrameExploitation->ShowStatus(ExecutedText(), TStatusColour::WindowText);
    Grid->setEnabled(true);
    // With no current row, CurrentRow gives -1 and row 0 is taken.
    const int row = qMax(0, CurrentRow());
    Grid->setCurrentCell(row, 1);
    // setCurrentCell signals only a change of cell, so a cell that was already current needs this
    // direct call. It also decides whether the command box, still disabled, is enabled.
    SelectCell(row);
}

// --- commands

int CommandWindowBase::CommandTarget(int) const {
    return TCommandTargets::AllTargets;
}

void CommandWindowBase::Button_Valide_CommandeClick() {
    const int row = CurrentRow();
    if (row < 0 || CellText(row, 0).isEmpty() || !states_.IsKnown(row))
        return;
    bool ok = false;
    // An entity number that is not an integer sends nothing.
    const int number = CellText(row, 0).toInt(&ok);
    if (!ok)
        return;
    QByteArray frame;
    const int action = BuildCommand(frame, number);
    // Set before Send, so that the end of this dispatch is read as a command's and not as a
    // query's. A refused Send puts -1 back and leaves the journal and the controls untouched.
    commanded_ = number;
    if (!FrameExploitation->Send(frame, 0, CommandTarget(number))) {
        commanded_ = -1;
        return;
    }
    // Disabling the grid as well keeps the current row on the commanded entity until
    // ShowCommandResult applies the command to it.
    SetCommandsEnabled(false);
    if (session_)
        session_->WriteJournal(action, SelectedLabel->text());
}

void CommandWindowBase::ShowCommandResult() {
    // ApplyCommand runs while commanded_ still holds the number, so an override can read it; -1 is
    // put back last. Without every acknowledgement the row is left as it was.
    if (FrameExploitation->AllAcknowledged()) {
        ApplyCommand(CurrentRow());
        Redraw();
        FrameExploitation->ShowStatus(ExecutedText(), TStatusColour::WindowText);
    } else {
        FrameExploitation->ShowStatus(NotAcknowledgedText(), TStatusColour::Red);
    }
    SetCommandsEnabled(true);
    commanded_ = -1;
}

void CommandWindowBase::OnDispatchDone() {
    if (commanded_ == -1)
        ShowQueryAnswer();
    else
        ShowCommandResult();
}

void CommandWindowBase::SetCommandsEnabled(bool enabled) {
    GroupBox_Commande->setEnabled(enabled);
    Grid->setEnabled(enabled);
}

void CommandWindowBase::SelectCell(int row) {
    // IsKnown also holds outside the states, so it is not enough alone: row -1, given when no cell
    // is current, reads NoState and would pass as known.
    if (row >= 0 && states_.IsKnown(row) && !CellText(row, 0).isEmpty()) {
        GroupBox_Commande->setEnabled(true);
        SelectedLabel->setText(CellText(row, 1));
    } else {
        GroupBox_Commande->setEnabled(false);
        SelectedLabel->clear();
    }
}

// --- helpers

void CommandWindowBase::SetCell(int row, int column, const QString& text) {
    // Cells have no item until their first text, and clearContents removes the items again, so one
    // is made when missing. Its flags leave out editing.
    QTableWidgetItem* item = Grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        Grid->setItem(row, column, item);
    }
    item->setText(text);
}

QString CommandWindowBase::CellText(int row, int column) const {
    // A cell without an item reads as empty, which is how the row of an empty list is recognised.
    const QTableWidgetItem* item = Grid->item(row, column);
    return item ? item->text() : QString();
}

void CommandWindowBase::SetPicture(int row, int column, quint8 picture) {
    states_.Set(row, column, picture);
    SetCell(row, column, QString());
}

void CommandWindowBase::MarkUnknown(int row) {
    states_.MarkUnknown(row);
    // Set again so that both cells are drawn anew.
    SetCell(row, 0, CellText(row, 0));
    SetCell(row, 1, CellText(row, 1));
}

void CommandWindowBase::Redraw() {
    // The states are not part of the grid's items, so changing them repaints nothing by itself.
    Grid->viewport()->update();
}

int CommandWindowBase::CurrentRow() const {
    return Grid->currentRow();
}

QString CommandWindowBase::Text(int index) const {
    // An index outside the list gives a null item, read as an empty text.
    const QListWidgetItem* item = Texts->item(index);
    return item ? item->text() : QString();
}

bool CommandWindowBase::RunStatement(const QString& sql, const QVariantList& values,
                                     const QString& errorText) {
    QSqlDatabase db = Database();
    QSqlQuery query(db);
    // If no transaction was begun here, neither the commit nor the rollback below is made, and the
    // statement's own success decides the result.
    const bool began = db.isOpen() && db.transaction();
    const int code = SiteOperationSupport::Execute(query, sql, values);
    if (SiteOperationSupport::IsSuccess(code) &&
        (!began || JoiningTransaction::CommitConnection(db)))
        return true;
    // A failed commit also comes here, and is rolled back and told like a failed statement.
    if (began)
        db.rollback();
    Messages().Error(errorText);
    return false;
}

bool CommandWindowBase::UpdateValidity(const QString& table, const QString& column,
                                       const QString& key, const QString& letter, int number) {
    // With table T, column V and key K this is UPDATE T SET V = ? WHERE K = ?. The names are part
    // of the text because only values can be bound; the values follow the order of the marks.
    return RunStatement(SiteOperationSupport::Lines({QStringLiteral("UPDATE ") + table,
                                                     QStringLiteral(" SET %1 = ?").arg(column),
                                                     QStringLiteral(" WHERE %1 = ?").arg(key)}),
                        {letter, number}, DatabaseErrorText());
}

bool CommandWindowBase::IsSectorFiltered() const {
    SiteOperator who;
    if (session_) {
        who.id = session_->OperatorRecord().Id;
        who.sectorMask = session_->OperatorRecord().SectorMask;
    }
    return SiteOperationSupport::IsFiltered(who);
}

qint32 CommandWindowBase::SectorMask() const {
    return session_ ? session_->OperatorRecord().SectorMask : 0;
}

QSqlDatabase CommandWindowBase::Database() const {
    // Without a provider this is an invalid connection, which is not open, so RunStatement begins
    // no transaction on it.
    return context_.database ? context_.database() : QSqlDatabase();
}

MessageSink& CommandWindowBase::Messages() const {
    // The context must carry a message sink: the pointer is dereferenced from the constructor on.
    return *context_.messages;
}

void CommandWindowBase::FillLegend(const QList<Legend>& legends, Qt::Orientation orientation) {
    auto* row = new QHBoxLayout;
    for (const Legend& legend : legends) {
        auto* box = new QGroupBox(legend.caption, this);
        box->setEnabled(false);
        auto* lines = new QGridLayout(box);
        int line = 0;
        for (const auto& [picture, label] : legend.items) {
            auto* image = new QLabel(box);
            // A number outside the picture list leaves the image empty but keeps the label in its
            // place.
            if (picture >= 0 && picture < pictures_.size())
                image->setPixmap(pictures_.at(picture));
            // One picture and its label a line, or all of them side by side on one line.
            const bool across = orientation == Qt::Horizontal;
            lines->addWidget(image, across ? 0 : line, across ? 2 * line : 0);
            lines->addWidget(new QLabel(label, box), across ? 0 : line, across ? 2 * line + 1 : 1);
            ++line;
        }
        row->addWidget(box);
    }
    mainLayout_->addLayout(row);
}

void CommandWindowBase::DrawPicturesAtCorner() {
    delegate_->SetPictureOffset(0, 0);
}

bool CommandWindowBase::event(QEvent* event) {
    if (WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE) {
        OnDispatchDone();
        return true;
    }
    return QDialog::event(event);
}

void CommandWindowBase::closeEvent(QCloseEvent* event) {
    // Set ignores cells outside the grid, so with no states left a late answer stores nothing in
    // them.
    states_.Clear();
    QDialog::closeEvent(event);
}

} // namespace tess
