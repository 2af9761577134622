// The import page of the import wizard: the records built from the file, their coloured
// preview and the import run.
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/import/ImportFileCheck.h"
#include "workstation/import/ImportPreviewModel.h"
#include "workstation/import/ImportRecordBuilder.h"
#include "workstation/import/ImportRun.h"
#include "workstation/import/TwizImportUtilisateur.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace tess {

namespace {

// lstInfos: " erreur(s)", "  utilisateurs trouvés  -  " and the closing warning of the run.
constexpr int InfoErrors = 75;
constexpr int InfoUsersFound = 78;
constexpr int InfoImported = 79;

constexpr int PreviewWidth = 1592;
// The least width of the refusal column when its reasons wrap.
constexpr int MinimumReasonWidth = 320;
constexpr int PreviewHeight = 455;

QLabel* LegendLabel(const QString& text, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

} // namespace

QWidget* TwizImportUtilisateur::BuildImportPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsImportation"));
    page->setWindowTitle(QStringLiteral("Importation"));

    auto* panel3 = new QWidget(page);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setGeometry(0, 0, 1600, 160);
    auto* title = new QLabel(QStringLiteral("Importation des données"), panel3);
    QFont titleFont(QStringLiteral("Segoe UI"));
    titleFont.setPixelSize(19);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: blue;"));
    title->setGeometry(16, 8, 400, 30);

    GroupBox2 = new QGroupBox(QStringLiteral("Décisions"), panel3);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(422, 40, 460, 110);
    CheckBoxIgnoreErrors =
        new QCheckBox(QStringLiteral("Ignorer les utilisateurs invalides"), GroupBox2);
    CheckBoxIgnoreErrors->setGeometry(12, 20, 300, 22);
    RadioGroup1 = new QGroupBox(QStringLiteral("Utilisateurs existants"), GroupBox2);
    RadioGroup1->setGeometry(12, 50, 430, 50);
    existingGroup_ = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Ignorer "), QStringLiteral("Remplacer")};
    for (int i = 0; i < 2; ++i) {
        RadioGroup1Items[i] = new QRadioButton(items[i], RadioGroup1);
        RadioGroup1Items[i]->setGeometry(10 + i * 210, 20, 200, 22);
        existingGroup_->addButton(RadioGroup1Items[i], i);
    }
    RadioGroup1Items[0]->setChecked(true);
    connect(CheckBoxIgnoreErrors, &QCheckBox::clicked, this,
            [this] { CheckBoxIgnoreErrorsClick(); });

    GroupBox3 = new QGroupBox(QStringLiteral("Légende"), panel3);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(902, 40, 260, 110);
    LegendLabel(QStringLiteral("Vert : Utilisateur Valide "), ImportPreviewModel::ValidColour,
                GroupBox3)
        ->setGeometry(12, 20, 240, 22);
    LegendLabel(QStringLiteral("Bleu : Utilisateur existant"), ImportPreviewModel::ExistingColour,
                GroupBox3)
        ->setGeometry(12, 48, 240, 22);
    LegendLabel(QStringLiteral("Rouge : Données Invalides"), ImportPreviewModel::InvalidColour,
                GroupBox3)
        ->setGeometry(12, 76, 240, 22);

    PreviewModel = new ImportPreviewModel(this);
    sgPreImport = new QTableView(page);
    sgPreImport->setObjectName(QStringLiteral("sgPreImport"));
    sgPreImport->setModel(PreviewModel);
    sgPreImport->setGeometry(4, 624 - PreviewHeight - 4, PreviewWidth, PreviewHeight);
    // Each row is headed by its file line, as the run's report names the refused ones.
    sgPreImport->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sgPreImport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The error of a red cell shows as its tool tip (the model's).
    sgPreImport->setMouseTracking(true);
    return page;
}

void TwizImportUtilisateur::ProcessMessages() {
    if (pump_)
        pump_();
    else
        QCoreApplication::processEvents();
}

void TwizImportUtilisateur::reject() {
    if (walking_) {
        closeAsked_ = true;
        return;
    }
    QDialog::reject();
}

void TwizImportUtilisateur::EndWalk() {
    walking_ = false;
    if (closeAsked_) {
        closeAsked_ = false;
        QDialog::reject();
    }
}

void TwizImportUtilisateur::EnterImportPage() {
    walking_ = true;
    PreparePreviewPage();
    BuildImportRecords();
    // A file that could not be cut leaves the page as the build left it.
    if (recordsRead_ || FileType == NoTypeChosen)
        FillPreImportGrid();
    // "<< Précédent" comes back only once the second fill has walked the new list.
    if (recordsRead_)
        btnPrecedent->setEnabled(true);
    // Nothing to import: said at once, rather than a run that finds nothing.
    const bool noUser = recordsRead_ && ImportRecords.isEmpty();
    ButtonImport->setEnabled(importChosen_ && !noUser);
    EndWalk();
    if (noUser)
        messages_.Warning(NoUserLineText);
}

void TwizImportUtilisateur::BuildColumnMap() {
    ColumnTitleMap.clear();
    for (int r = 1; r <= AssociationRowCount(); ++r) {
        // "Aucun" or an empty cell (unless a free label is empty) leave the column out.
        const int position = AssociationPosition(r);
        if (position != 0 && Mapping.Field(position))
            ColumnTitleMap.insert(r - 1, position);
    }
}

bool TwizImportUtilisateur::BuildImportRecords() {
    recordsRead_ = false;
    RichEdit1Text.clear();
    if (!ReadImportFile())
        return false;
    ImportRecordBuilder::Options options;
    if (FileType == ImportFileCheck::CsvType)
        options.startLine = BeginSelector->value() + (CheckBoxEntete->isChecked() ? 1 : 0) - 1;
    else if (FileType == NoTypeChosen)
        return false;
    options.separator = SeparatorChar();
    for (auto it = ColumnTitleMap.cbegin(); it != ColumnTitleMap.cend(); ++it)
        options.fields.insert(it.key(), *Mapping.Field(it.value()));
    options.defaultType = CheckBoxTypeSelect->isChecked() ? ComboBoxTypeSelect->currentIndex() : -1;
    options.defaultStatus =
        CheckBoxStatusSelect->isChecked() ? ComboBoxStatusSelect->currentIndex() : -1;
    const bool cut = ImportRecordBuilder::Build(
        RichEdit1Text, options, ImportRecords, [this](int, qsizetype records) {
            PanelStat->setText(QString::number(records) + MessageTable::Infos(InfoUsersFound));
            ProcessMessages();
        });
    if (!cut) {
        messages_.Error(EmptySeparatorText);
        return true;
    }
    recordsRead_ = true;
    return true;
}

void TwizImportUtilisateur::PreparePreviewPage() {
    // One header row, every column stretched over the grid's width, alternate bands.
    sgPreImport->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgPreImport->horizontalHeader()->setStretchLastSection(true);
    sgPreImport->setAlternatingRowColors(true);
    btnSuivant->setEnabled(false);
    btnPrecedent->setEnabled(false);
    ColumnTitleMap.clear();
    ImportRecords.clear();
    FillPreImportGrid();
}

void TwizImportUtilisateur::FillPreImportGrid() {
    BuildColumnMap();
    HasInvalidRows = false;
    QList<ImportPreviewModel::Column> shown;
    for (const int position : std::as_const(ColumnTitleMap))
        shown.append({*Mapping.Field(position), Mapping.ShownTitle(position)});
    try {
        PreviewModel->Fill(site_, shown, ImportRecords, [this](int) { ProcessMessages(); });
    } catch (const std::exception& e) {
        // The refusals' titles could not be read: nothing to preview, nothing to import.
        ImportRecords.clear();
        messages_.Error(ExceptionChain(e).join(QLatin1Char('\n')));
    }
    HasInvalidRows = PreviewModel->HasInvalidRows();
    // Each column as wide as its title and the texts it shows, the reasons of the refusal
    // column too; the room left over is shared among them. The operator may resize them
    // afterwards.
    const int columns = PreviewModel->columnCount();
    // The grid's own width: its viewport is sized only once the page is shown.
    const int inner = sgPreImport->width() - 2 * sgPreImport->frameWidth() -
                      sgPreImport->verticalHeader()->sizeHint().width();
    QHeaderView* header = sgPreImport->horizontalHeader();
    std::vector<int> widths(std::size_t(std::max(0, columns)));
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        widths[c] =
            std::max(header->sectionSizeHint(c),
                     static_cast<const QAbstractItemView*>(sgPreImport)->sizeHintForColumn(c));
        total += widths[c];
    }
    // Reasons too long for the room left (several fields refused, each naming the values it
    // accepts) wrap within it (rows take the height of their text), so that the grid never
    // scrolls sideways in the fixed window.
    const bool wrapReasons = PreviewModel->HasRefusalColumn() && total > inner && columns > 1;
    if (wrapReasons) {
        const int others = total - widths[columns - 1];
        widths[columns - 1] = std::max(MinimumReasonWidth, inner - others);
        total = others + widths[columns - 1];
    }
    const int extra = columns > 0 && total < inner ? (inner - total) / columns : 0;
    for (int c = 0; c < columns; ++c)
        sgPreImport->setColumnWidth(c, widths[c] + extra);
    PanelStat->setText(
        QString::number(PreviewModel->ShownCount()) + MessageTable::Infos(InfoUsersFound) +
        QString::number(PreviewModel->ErrorCount()) + MessageTable::Infos(InfoErrors));
}

void TwizImportUtilisateur::CheckBoxIgnoreErrorsClick() {
    importChosen_ = !HasInvalidRows || CheckBoxIgnoreErrors->isChecked();
    ButtonImport->setEnabled(importChosen_ && !ImportRecords.isEmpty());
}

void TwizImportUtilisateur::ButtonImportClick() {
    // A run started from inside the build would walk a list that is still growing.
    if (walking_ || !ButtonImport->isEnabled())
        return;
    RunImport();
}

void TwizImportUtilisateur::RunImport() {
    // The ignore box plays no part: invalid records are never written.
    const bool replace = existingGroup_->checkedId() != 0;
    ButtonImport->setEnabled(false);
    walking_ = true;
    ProcessMessages();
    // The run walks its own copy of the list.
    const QList<InfosImportUtilisateur> records = ImportRecords;
    QList<ImportRefusal::Refused> refused;
    int count = 0;
    try {
        count = ImportRun::Run(
            site_, records, replace, [this](int) { ProcessMessages(); }, &refused);
    } catch (const std::exception& e) {
        // Refused before any record was written (the refusals' titles could not be read).
        walking_ = false;
        messages_.Error(ExceptionChain(e).join(QLatin1Char('\n')));
        ButtonImport->setEnabled(true);
        return;
    }
    // The count, then every record left out and why.
    QString text = QString::number(count) + MessageTable::Infos(InfoImported);
    if (!refused.isEmpty())
        text += QStringLiteral("\n\n") + ImportRefusal::Report(refused);
    messages_.Warning(text);
    walking_ = false;
    closeAsked_ = false;
    accept();
}

} // namespace tess
