// The mapping page of the import wizard: the file's shown line, one grid row per column, and
// the title associated with each.
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/texts/TextTranslation.h"
#include "workstation/import/ImportColumns.h"
#include "workstation/import/ImportFileCheck.h"
#include "workstation/import/ImportFileText.h"
#include "workstation/import/ImportTitleDelegate.h"
#include "workstation/import/TwizImportUtilisateur.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>

namespace tess {

namespace {

// Column widths of the mapping grid before stretching.
constexpr int FieldColumnWidth = 139;
constexpr int TitleColumnWidth = 127;

// The association of a title cell: its position in the title list. A cell without it (a row
// the preset left empty) counts as the empty title.
constexpr int PositionRole = Qt::UserRole;

} // namespace

QWidget* TwizImportUtilisateur::BuildMappingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsMapping"));
    page->setWindowTitle(QStringLiteral("Mapping"));

    auto* title =
        new QLabel(QStringLiteral("Association des champs du fichier aux champs de la base"), page);
    title->setObjectName(QStringLiteral("Label2"));
    QFont titleFont(QStringLiteral("Segoe UI"));
    titleFont.setPixelSize(19);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: blue;"));
    title->setGeometry(421, 100, 740, 30);

    sgAssociation = new QTableWidget(0, 2, page);
    sgAssociation->setObjectName(QStringLiteral("sgAssociation"));
    sgAssociation->setGeometry(421, 153, 468, 264);
    sgAssociation->setColumnWidth(0, FieldColumnWidth);
    sgAssociation->setColumnWidth(1, TitleColumnWidth);
    sgAssociation->verticalHeader()->hide();
    sgAssociation->verticalHeader()->setDefaultSectionSize(22);
    sgAssociation->setAlternatingRowColors(true);
    // A click opens the drop-down at once.
    sgAssociation->setEditTriggers(QAbstractItemView::CurrentChanged |
                                   QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::DoubleClicked);
    // The list is read again at every opening (the site's labels may have changed), shown in the
    // window's language; an item is chosen by its index.
    titleDelegate_ = new ImportTitleDelegate(
        [this] {
            // Titles that cannot be read keep the list read before, and say why.
            try {
                Mapping.SetTitles(GetImportColumnTitles(site_));
            } catch (const std::exception& e) {
                messages_.Error(ExceptionChain(e).join(QLatin1Char('\n')));
            }
            return Mapping.ShownTitles();
        },
        sgAssociation);
    sgAssociation->setItemDelegateForColumn(1, titleDelegate_);
    connect(titleDelegate_, &ImportTitleDelegate::TitleChosen, this,
            [this](int row, int item) { sgAssociationComboChange(row + 1, item); });

    auto* unique =
        new QLabel(QStringLiteral("Le numéro de badge est l'unique critère d'unicité"), page);
    unique->setObjectName(QStringLiteral("Label11"));
    QFont bold = unique->font();
    bold.setBold(true);
    unique->setFont(bold);
    unique->setGeometry(421, 425, 468, 20);

    GroupBoxDefaut = new QGroupBox(page);
    GroupBoxDefaut->setObjectName(QStringLiteral("GroupBoxDefaut"));
    GroupBoxDefaut->setGeometry(902, 153, 253, 144);
    CheckBoxTypeSelect = new QCheckBox(
        QStringLiteral("Assigner un type de badge par défaut sur tout les badges importés"),
        GroupBoxDefaut);
    CheckBoxTypeSelect->setGeometry(8, 8, 240, 30);
    ComboBoxTypeSelect = new QComboBox(GroupBoxDefaut);
    ComboBoxTypeSelect->setGeometry(8, 40, 160, 22);
    ComboBoxTypeSelect->setEnabled(false);
    CheckBoxStatusSelect = new QCheckBox(
        QStringLiteral("Assigner un statut de badge par défaut sur tout les badges importés"),
        GroupBoxDefaut);
    CheckBoxStatusSelect->setGeometry(8, 72, 240, 30);
    ComboBoxStatusSelect = new QComboBox(GroupBoxDefaut);
    ComboBoxStatusSelect->setGeometry(8, 104, 160, 22);
    ComboBoxStatusSelect->setEnabled(false);
    connect(CheckBoxTypeSelect, &QCheckBox::clicked, this, [this] { CheckBoxTypeSelectClick(); });
    connect(CheckBoxStatusSelect, &QCheckBox::clicked, this,
            [this] { CheckBoxStatusSelectClick(); });

    // In front of the default boxes, at the same place.
    panelHelp = new QWidget(page);
    panelHelp->setObjectName(QStringLiteral("panelHelp"));
    panelHelp->setGeometry(902, 153, 253, 263);
    // Opaque: it hides the default boxes behind it.
    panelHelp->setAutoFillBackground(true);
    LabelHelp = new QLabel(panelHelp);
    LabelHelp->setObjectName(QStringLiteral("LabelHelp"));
    LabelHelp->setAlignment(Qt::AlignCenter);
    LabelHelp->setWordWrap(true);
    LabelHelp->setGeometry(0, 0, 253, 263);
    panelHelp->raise();
    return page;
}

std::optional<QChar> TwizImportUtilisateur::SeparatorChar() {
    QChar separator;
    switch (separatorGroup_->checkedId()) {
    case Tab:
        separator = QLatin1Char('\t');
        break;
    case Semicolon:
        separator = QLatin1Char(';');
        break;
    case Comma:
        separator = QLatin1Char(',');
        break;
    default:
        // "Autre:" without a character names no separator.
        if (EditSeparator->text().isEmpty())
            return std::nullopt;
        separator = EditSeparator->text().at(0);
        break;
    }
    LineFieldsDelimiter = separator;
    return separator;
}

void TwizImportUtilisateur::PrepareMappingPage() {
    sgAssociation->clearContents();
    sgAssociation->setRowCount(0);
    Mapping.ClearUsed();
    sgAssociation->setHorizontalHeaderLabels(
        {TextTranslation::Localised(QStringLiteral("Colonne fichier import")),
         TextTranslation::Localised(QStringLiteral("Donnée associée"))});
    // Column 1 is made wider by "XX" and a scroll bar before every column is stretched.
    const int extra = QFontMetrics(sgAssociation->font()).horizontalAdvance(QStringLiteral("XX")) +
                      sgAssociation->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    sgAssociation->setColumnWidth(1, TitleColumnWidth + extra);
    sgAssociation->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    btnSuivant->setEnabled(false);

    ComboBoxStatusSelect->hide();
    CheckBoxStatusSelect->hide();
    ComboBoxStatusSelect->clear();
    ComboBoxStatusSelect->addItems(StatusTexts());
    ComboBoxStatusSelect->setCurrentIndex(0);
    ComboBoxTypeSelect->hide();
    CheckBoxTypeSelect->hide();
    ComboBoxTypeSelect->clear();
    ComboBoxTypeSelect->addItems(ImportableTypeTexts());
    ComboBoxTypeSelect->setCurrentIndex(0);
}

bool TwizImportUtilisateur::ReadImportFile() {
    QString error;
    if (ImportFileText::Read(PathTEdit->text(), RichEdit1Text, error))
        return true;
    messages_.Error(
        QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2").arg(PathTEdit->text(), error));
    return false;
}

bool TwizImportUtilisateur::LoadImportFile() {
    if (!ReadImportFile())
        return false;
    if (FileType == ImportFileCheck::CsvType)
        BeginSelector->setValue(1);
    else if (FileType == NoTypeChosen)
        return true;
    LineFields.clear();

    const QStringList lines = ImportFileText::Lines(RichEdit1Text);
    const int shown = BeginSelector->value();
    if (shown <= lines.size()) {
        const std::optional<QChar> separator = SeparatorChar();
        if (!separator) {
            messages_.Error(EmptySeparatorText);
            return false;
        }
        LineFields = ImportFileText::Fields(lines.at(shown - 1), *separator);
    }
    // Without the site's titles no column can be mapped: the page is not left.
    try {
        Mapping.SetTitles(GetImportColumnTitles(site_));
    } catch (const std::exception& e) {
        messages_.Error(ExceptionChain(e).join(QLatin1Char('\n')));
        return false;
    }
    btnSuivant->setEnabled(true);

    const QList<ImportMapping::Row> rows = ImportMapping::PresetRows(LineFields);
    // What a row shows pre-filled is its mapping: a preset text is shown as the title it
    // stands for, else as "Aucun", and a field goes to one column only (the first). A row the
    // preset leaves empty takes the title its text names exactly, else has no association of
    // its own.
    QList<int> cells;
    for (const ImportMapping::Row& row : rows) {
        if (row.title.isEmpty()) {
            const QString exact = Mapping.ExactTitle(row.field);
            const int position = exact.isEmpty() ? 0 : Mapping.Position(exact);
            cells << (position != 0 && !cells.contains(position) ? position : NoAssociation);
            continue;
        }
        const QString title = Mapping.ResolveTitle(row.title);
        const int position = title.isEmpty() ? 0 : Mapping.Position(title);
        cells << (position != 0 && cells.contains(position) ? 0 : position);
    }
    // Back on the same file within this run of the wizard: the associations made stay.
    const QString key = MappingKey();
    if (key == keptMappingKey_ && keptCells_.size() == cells.size())
        cells = keptCells_;
    sgAssociation->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        auto* field = new QTableWidgetItem(rows[r].field);
        // The file's fields are shown, never edited.
        field->setFlags(field->flags() & ~Qt::ItemIsEditable);
        sgAssociation->setItem(r, 0, field);
        SetAssociation(r + 1, cells[r]);
    }
    Mapping.SetUsed(AssociationPositions());
    ValidateMapping();
    return true;
}

void TwizImportUtilisateur::SetAssociation(int row, int position) {
    QTableWidgetItem* item = sgAssociation->item(row - 1, 1);
    if (!item) {
        item = new QTableWidgetItem;
        sgAssociation->setItem(row - 1, 1, item);
    }
    if (position == NoAssociation) {
        item->setData(PositionRole, QVariant());
        item->setText(QString());
    } else {
        item->setData(PositionRole, position);
        item->setText(Mapping.ShownTitle(position));
    }
}

int TwizImportUtilisateur::AssociationPosition(int row) const {
    const QTableWidgetItem* item = sgAssociation->item(row - 1, 1);
    const QVariant position = item ? item->data(PositionRole) : QVariant();
    // A row left empty counts as the empty title (a free field whose label is empty).
    return position.isValid() ? position.toInt() : Mapping.Position(QString());
}

QList<int> TwizImportUtilisateur::AssociationPositions() const {
    QList<int> positions;
    for (int r = 1; r <= AssociationRowCount(); ++r)
        positions << AssociationPosition(r);
    return positions;
}

QString TwizImportUtilisateur::MappingKey() const {
    // The file, its separator and the fields of the line the page shows.
    return PathTEdit->text() + QChar(0) + LineFieldsDelimiter + QChar(0) +
           LineFields.join(QChar(0));
}

void TwizImportUtilisateur::KeepMapping() {
    keptMappingKey_ = MappingKey();
    keptCells_.clear();
    for (int r = 1; r <= AssociationRowCount(); ++r) {
        const QTableWidgetItem* item = sgAssociation->item(r - 1, 1);
        const QVariant position = item ? item->data(PositionRole) : QVariant();
        keptCells_ << (position.isValid() ? position.toInt() : NoAssociation);
    }
}

QString TwizImportUtilisateur::AssociationCell(int row, int column) const {
    const QTableWidgetItem* item = sgAssociation->item(row - 1, column);
    return item ? item->text() : QString();
}

int TwizImportUtilisateur::AssociationRowCount() const {
    return sgAssociation->rowCount();
}

bool TwizImportUtilisateur::sgAssociationCanEditCell(int, int column) const {
    return column == 1 || column == 2;
}

void TwizImportUtilisateur::sgAssociationComboChange(int row, int item) {
    if (row < 1 || row > AssociationRowCount())
        return;
    const int kept = Mapping.Choose(AssociationPositions(), row - 1, Mapping.ItemPosition(item));
    SetAssociation(row, kept);
    ValidateMapping();
}

void TwizImportUtilisateur::ValidateMapping() {
    LabelHelp->setText(TextTranslation::Localised(
        Mapping.Check(CheckBoxTypeSelect->isChecked(), CheckBoxStatusSelect->isChecked())));
}

void TwizImportUtilisateur::CheckBoxTypeSelectClick() {
    ComboBoxTypeSelect->setEnabled(CheckBoxTypeSelect->isChecked());
    ValidateMapping();
}

void TwizImportUtilisateur::CheckBoxStatusSelectClick() {
    ComboBoxStatusSelect->setEnabled(CheckBoxStatusSelect->isChecked());
    ValidateMapping();
}

} // namespace tess
