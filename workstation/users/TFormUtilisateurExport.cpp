/*
 * Shows the site's users in a preview grid and writes them to a chosen file. The first show fills
 * the grid through OpenExportQuery and an export calls it again, so the text lines come from a
 * fresh read while the spreadsheet copies the grid. The index in ColumnBoxes is the column number
 * throughout, with null where a column has no box. An export reads everything, makes the backup,
 * then writes the spreadsheet and last the text file.
 */
#include "workstation/users/TFormUtilisateurExport.h"

#include "common/WindowTextTranslator.h"
#include "common/platform/MessageSink.h"
#include "common/texts/StringResources.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/reports/SpreadsheetWriter.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/UserExportFile.h"
#include "workstation/users/UserExportLines.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// String resource 34: the save dialog's filter ("Fichier CSV Unicode (%s)|%s").
constexpr int kResourceFilter = 34;

// The position is the column number, and nullptr leaves column 23 without a box. The five columns
// from FirstFreeColumn on need a caption here, since LoadColumnTitles renames their boxes without
// testing for null; the site's own captions replace these texts at the first show.
const char* const kBoxCaptions[UserExportLines::ColumnCount] = {"Numéro",
                                                                "Matricule",
                                                                "Nom",
                                                                "Prénom",
                                                                "Accompagnateur",
                                                                "Statut",
                                                                "Famille",
                                                                "Date de validation",
                                                                "Date d'expiration",
                                                                "Type badge 1",
                                                                "Statut badge 1",
                                                                "Numéro Badge 1",
                                                                "Type badge 2",
                                                                "Statut badge 2",
                                                                "Numéro badge 2",
                                                                "Type badge 3",
                                                                "Statut badge 3",
                                                                "Numéro badge 3",
                                                                "Société",
                                                                "Service",
                                                                "Fonction",
                                                                "E-mail",
                                                                "Téléphone",
                                                                nullptr,
                                                                "Anti-Pass_Back"};

} // namespace

TFormUtilisateurExport::TFormUtilisateurExport(QWidget* owner, Session* session,
                                               const AccessContext& context)
    : QDialog(owner), session_(session), context_(context) {
    setObjectName(QStringLiteral("FormUtilisateurExport"));
    setWindowTitle(QStringLiteral("Export Utilisateur "));
    setProperty("HelpContext", 7002);
    resize(1102, 707);
    ChooseFile = [this] { return DefaultChooseFile(); };
    auto* layout = new QVBoxLayout(this);

    auto* all = new QHBoxLayout;
    CheckBoxDeselectionnerTout = new QCheckBox(QString::fromUtf8("Tout décocher"), this);
    CheckBoxSelectionnertout = new QCheckBox(QStringLiteral("Tout Cocher"), this);
    all->addWidget(CheckBoxDeselectionnerTout);
    all->addWidget(CheckBoxSelectionnertout);
    all->addStretch();
    layout->addLayout(all);
    connect(CheckBoxSelectionnertout, &QCheckBox::clicked, this,
            [this] { CheckBoxSelectionnertoutClick(); });
    connect(CheckBoxDeselectionnerTout, &QCheckBox::clicked, this,
            [this] { CheckBoxDeselectionnerToutClick(); });

    auto* group = new QGroupBox(QString::fromUtf8("Sélectionner les colonnes à exporter"), this);
    auto* grid = new QGridLayout(group);
    // place counts only the boxes made, so a column without one leaves no gap: column 24 gets
    // place 23, which is row 3 and position 5 in a grid six wide.
    int place = 0;
    for (int column = 0; column < UserExportLines::ColumnCount; ++column) {
        if (!kBoxCaptions[column]) {
            ColumnBoxes << nullptr;
            continue;
        }
        auto* box = new QCheckBox(QString::fromUtf8(kBoxCaptions[column]), group);
        box->setChecked(true);
        // The fixed columns start ticked and cannot be clicked, so the user cannot leave them out.
        box->setEnabled(column >= UserExportLines::FixedColumns);
        grid->addWidget(box, place / 6, place % 6);
        ++place;
        ColumnBoxes << box;
        connect(box, &QCheckBox::clicked, this, [this, column] { ColumnBoxClick(column); });
    }
    layout->addWidget(group);

    AdvStringGridExportUtilisateur = new QTableWidget(0, UserExportLines::ColumnCount, this);
    AdvStringGridExportUtilisateur->setObjectName(QStringLiteral("AdvStringGridExportUtilisateur"));
    AdvStringGridExportUtilisateur->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvStringGridExportUtilisateur->horizontalHeader()->setDefaultSectionSize(128);
    AdvStringGridExportUtilisateur->setColumnWidth(3, 91);
    AdvStringGridExportUtilisateur->verticalHeader()->hide();
    layout->addWidget(AdvStringGridExportUtilisateur, 1);
    // The grid's own sorting stays off. A click on a title or on a cell goes to the same handler,
    // which decides whether that column sorts.
    connect(AdvStringGridExportUtilisateur->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { AdvStringGridExportUtilisateurClickSort(column); });
    connect(AdvStringGridExportUtilisateur, &QTableWidget::cellClicked, this,
            [this](int, int column) { AdvStringGridExportUtilisateurClickSort(column); });

    auto* buttons = new QHBoxLayout;
    ButtonExporterUtilisateur = new QPushButton(QStringLiteral("Exporter"), this);
    Button1 = new QPushButton(QStringLiteral("Annuler"), this);
    Button2 = new QPushButton(QStringLiteral("Sortir"), this);
    // Button2 appears once an export with users has succeeded; until then Button1 is the button to
    // leave by, and both run the same handler.
    Button2->hide();
    buttons->addStretch();
    buttons->addWidget(ButtonExporterUtilisateur);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(ButtonExporterUtilisateur, &QPushButton::clicked, this,
            [this] { ButtonExporterUtilisateurClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// The flag limits loading to the first show, so hiding the window and showing it again neither
// reads the database nor resets the grid.
void TFormUtilisateurExport::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// -------------------------------------------------------------------------- preview

void TFormUtilisateurExport::LoadColumnTitles() {
    // Five empty entries stand ready, so the loop below has its captions even without a site. A
    // failed read is not reported here: the preview still opens, and an export repeats the read
    // and checks it.
    QStringList captions(5);
    if (context_.site)
        UserExportQuery::ReadFreeFieldCaptions(context_.site->IBDatabase1(), captions);
    titles_ = UserExportLines::Titles(captions);
    AdvStringGridExportUtilisateur->setHorizontalHeaderLabels(titles_);
    // Read as the window shows, after it was translated: the grid shows them in the program's
    // language, the file keeps `titles_`.
    WindowTextTranslator::TranslateWidget(AdvStringGridExportUtilisateur);
    for (int i = 0; i < 5; ++i) {
        QCheckBox* box = ColumnBoxes[UserExportLines::FirstFreeColumn + i];
        box->setText(captions[i]);
        box->setToolTip(captions[i]);
    }
}

// Both results start empty, so nothing of an earlier read is mixed in. False means that rows_ is
// empty and readFailure_ holds the code to report; that code is set before the first return, so a
// missing site or a closed database has one too.
bool TFormUtilisateurExport::OpenExportQuery() {
    rows_.clear();
    identifiers_ = UserExportIdentifiers();
    readFailure_ = SiteOperationSupport::OtherFailure;
    if (!context_.site || !context_.site->IBDatabase1().isOpen())
        return false;
    const FicheOperateur& record = AccessContext::OperatorOf(session_);
    const SiteOperator op{record.Id, record.SectorMask};
    QSqlDatabase& db = context_.site->IBDatabase1();
    // A failed read leaves no user; the preview shows none, an export tells the failure.
    readFailure_ = UserExportQuery::Read(db, op, rows_);
    // The identifiers are read only after the users succeeded, and their failure drops the users
    // as well, so no user is listed without his badges because of a failed read.
    if (readFailure_ == SiteOperationSupport::Success)
        readFailure_ = UserExportQuery::ReadIdentifiers(db, identifiers_);
    if (readFailure_ != SiteOperationSupport::Success) {
        rows_.clear();
        return false;
    }
    return true;
}

void TFormUtilisateurExport::FormShow() {
    LoadColumnTitles();
    // The result is not tested: after a failure rows_ is empty and the preview has no lines.
    OpenExportQuery();
    QTableWidget* grid = AdvStringGridExportUtilisateur;
    grid->setUpdatesEnabled(false);
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const QStringList cells = UserExportLines::GridRow(rows_[r], identifiers_);
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grid->setColumnHidden(UserExportLines::SectorColumn, true);
    grid->setUpdatesEnabled(true);
    // The grid now holds texts of its own, so the rows can go; an export reads them again.
    rows_.clear();
}

// A click in column 2, or in column 19 and above, leaves the order as it is.
bool TFormUtilisateurExport::SortsOn(int column) {
    return column == 0 || column == 1 || (column >= 3 && column <= 18);
}

void TFormUtilisateurExport::AdvStringGridExportUtilisateurClickSort(int column) {
    if (!SortsOn(column))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The order is always ascending, so a second click does not reverse it, and the cells compare
    // as text, which puts "10" before "9". The spreadsheet later takes its rows in this order.
    AdvStringGridExportUtilisateur->sortItems(column, Qt::AscendingOrder);
    QApplication::restoreOverrideCursor();
}

// -------------------------------------------------------------------------- boxes

void TFormUtilisateurExport::ColumnBoxClick(int column) {
    QCheckBox* box = ColumnBoxes.value(column);
    if (!box || column < UserExportLines::FixedColumns)
        return;
    AdvStringGridExportUtilisateur->setColumnHidden(column, !box->isChecked());
    // The two boxes for all columns describe the whole set, so a single tick or untick clears the
    // one that no longer holds.
    if (box->isChecked())
        CheckBoxDeselectionnerTout->setChecked(false);
    else
        CheckBoxSelectionnertout->setChecked(false);
}

// Acts when the box becomes ticked; unticking it leaves the columns alone. setChecked raises no
// clicked signal, so ColumnBoxClick is called for each box to show its column.
void TFormUtilisateurExport::CheckBoxSelectionnertoutClick() {
    if (!CheckBoxSelectionnertout->isChecked())
        return;
    for (int column = UserExportLines::FixedColumns; column < ColumnBoxes.size(); ++column) {
        if (QCheckBox* box = ColumnBoxes[column]) {
            box->setChecked(true);
            ColumnBoxClick(column);
        }
    }
    CheckBoxDeselectionnerTout->setChecked(false);
}

void TFormUtilisateurExport::CheckBoxDeselectionnerToutClick() {
    if (!CheckBoxDeselectionnerTout->isChecked())
        return;
    // The loop starts after the fixed columns, so they stay ticked and visible even when
    // everything else is switched off.
    for (int column = UserExportLines::FixedColumns; column < ColumnBoxes.size(); ++column) {
        if (QCheckBox* box = ColumnBoxes[column]) {
            box->setChecked(false);
            ColumnBoxClick(column);
        }
    }
    CheckBoxSelectionnertout->setChecked(false);
}

// One flag for each column, in column order; a column without a box gives false.
QList<bool> TFormUtilisateurExport::Exported() const {
    QList<bool> exported;
    for (QCheckBox* box : ColumnBoxes)
        exported << (box && box->isChecked());
    return exported;
}

// -------------------------------------------------------------------------- export

QString TFormUtilisateurExport::DefaultChooseFile() {
    const int offset = context_.application ? context_.application->LanguageOffset() : 0;
    // "Fichier CSV Unicode (%s)|%s": the text before '|' with the pattern put in.
    QString filter =
        StringResources::Localised(kResourceFilter, offset).section(QLatin1Char('|'), 0, 0);
    // The filter becomes "Fichier CSV Unicode (*.csv)". Qt takes the pattern from the parentheses,
    // so the part after '|' is not needed.
    filter.replace(QStringLiteral("%s"), QStringLiteral("*.csv"));
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "users" comes back as "users.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilter(filter);
    // The backup of an existing file replaces the platform's overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TFormUtilisateurExport::Inform(const QString& text) {
    if (context_.messages)
        context_.messages->Information(text);
}

QString TFormUtilisateurExport::SheetNameFor(const QDateTime& now) {
    // In Qt's format capital MM is the month and small mm the minutes. The text holds '/' and ':',
    // which common spreadsheet programs refuse in a sheet name, so it goes through SheetName
    // first.
    return SpreadsheetWriter::SheetName(now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

void TFormUtilisateurExport::ButtonExporterUtilisateurClick() {
    const QString path = ChooseFile ? ChooseFile() : QString();
    if (path.isEmpty())
        return;
    // Everything the file holds is read before anything is written: a read that fails is an
    // error, and the file under the chosen name stays as it was (no titles alone over it).
    QStringList captions(5);
    // The captions are read again because here, unlike in the preview, a failure must stop the
    // export. The cast gives both branches the same type.
    int read = context_.site
                   ? UserExportQuery::ReadFreeFieldCaptions(context_.site->IBDatabase1(), captions)
                   : int(SiteOperationSupport::OtherFailure);
    // The users are not read when the captions failed, so the code reported is that of the first
    // failure.
    if (read == SiteOperationSupport::Success && !OpenExportQuery())
        read = readFailure_;
    if (read != SiteOperationSupport::Success) {
        rows_.clear();
        if (context_.messages)
            context_.messages->Error(
                QString::fromUtf8("La lecture des utilisateurs a échoué (code %1) : rien n'a été "
                                  "exporté.")
                    .arg(read));
        return;
    }
    const QList<bool> exported = Exported();
    // The title line is built from the captions just read, not from the grid's translated header,
    // and it is there even when no user follows.
    QList<QByteArray> lines{
        UserExportLines::HeaderLine(UserExportLines::Titles(captions), exported)};
    for (const UserExportRow& row : rows_)
        lines << UserExportLines::UserLine(row, identifiers_, exported);
    // Remembered now, because rows_ is emptied before the outcome of the export is known.
    const bool any = !rows_.isEmpty();
    rows_.clear();

    // The folder is held from the backup to the writing of the text file.
    const UserExportFile file(path);
    // The backup comes before both writes below, so the earlier content is kept before anything is
    // written under the chosen name.
    const UserExportFile::Backup backup = file.MakeBackup();
    switch (backup) {
    case UserExportFile::Backup::Failed:
        // Nothing is written over a file whose backup could not be made.
        if (context_.messages)
            context_.messages->Error(QString::fromUtf8(
                "L'ancien fichier n'a pas pu être sauvegardé : rien n'a été exporté."));
        return;
    case UserExportFile::Backup::Made:
        Inform(QString::fromUtf8("Ce nom du fichier existe déjà, l'ancien fichier sera sauvegardé "
                                 "avec l'extension *.BAK"));
        break;
    case UserExportFile::Backup::None:
        break;
    }

    // The grid as it stands, titles first, then the text file under the same name.
    QList<QStringList> sheet;
    QTableWidget* grid = AdvStringGridExportUtilisateur;
    QStringList header;
    for (int c = 0; c < grid->columnCount(); ++c)
        header << (grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text()
                                                 : QString());
    sheet << header;
    // Hidden columns are copied too; the ticked boxes shape the text lines alone. The rows are
    // those read at the first show, so they can differ from the text file when users have changed
    // since.
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        sheet << cells;
    }
    SpreadsheetWriter::Write(path, SheetNameFor(QDateTime::currentDateTime()), sheet);

    // A file that could not be written (a full disk) is an error with its reason: the end
    // message would claim an export that is not there, and the earlier file takes its name back.
    QString reason;
    if (!file.Write(lines, &reason)) {
        // Only a backup made in this run is put back; with Backup::None there is no earlier file
        // to return to.
        if (backup == UserExportFile::Backup::Made)
            file.RestoreBackup();
        if (context_.messages)
            context_.messages->Error(
                QString::fromUtf8("Le fichier n'a pas pu être écrit : l'exportation a échoué.") +
                QStringLiteral("\n") + path + QStringLiteral(" : ") + reason);
        return;
    }
    // With no user the text file holds the title line alone, and the method ends without the
    // closing message and without showing Button2.
    if (!any)
        return;
    Inform(QString::fromUtf8("Exportation terminée"));
    Button2->show();
}

} // namespace tess
