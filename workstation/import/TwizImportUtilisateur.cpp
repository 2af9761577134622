/*
 * Runs the user import as three stacked pages: choosing the file, associating its columns, and
 * importing. On the file page each choice uncovers the next box: a type shows the path, and a path
 * that passes the check shows the parameters and enables "Suivant >>". Page changes go through
 * `GoToPage` and `GoBack`, which share `PageHistory` and both end in `PageEntered`, where the
 * bottom buttons are set and the page's own work starts. `ReloadMapping` links the first two
 * pages: being back on the file page sets it, and the next entry to the mapping page reads the
 * file again.
 */
#include "workstation/import/TwizImportUtilisateur.h"

#include "common/TessalineBlackStyle.h"
#include "common/VersionInfo.h"
#include "common/texts/TextTranslation.h"
#include "workstation/import/ImportFileCheck.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>

namespace tess {

// Source texts in French: `CheckImportFile` passes the three about the file through `Localised`
// when it shows them, not here, where statics are initialised before `main` runs.
const QString TwizImportUtilisateur::ValidFileText = QStringLiteral("Fichier Valide");
const QString TwizImportUtilisateur::WrongExtensionText =
    QStringLiteral("Extension de fichier incorrecte");
const QString TwizImportUtilisateur::MissingFileText =
    QStringLiteral("Fichier inexistant ou chemin incorrect");
const QString TwizImportUtilisateur::EmptySeparatorText =
    QStringLiteral("Indiquez le caractère séparateur après « Autre: ».");
const QString TwizImportUtilisateur::NoUserLineText =
    QStringLiteral("Aucune ligne d'utilisateur trouvée dans le fichier : vérifiez le séparateur, "
                   "la ligne de début et les colonnes associées.");

namespace {

constexpr int FormWidth = 1600;
constexpr int FormHeight = 700;
constexpr int TopPanelHeight = 35;
constexpr int BottomPanelHeight = 41;
// The file page's group boxes.
constexpr int BoxLeft = 422;
constexpr int BoxWidth = 740;
// The separators' box and the edit of the other separator, in the parameter box: the room left
// of the heading box, two columns wide enough for each choice whole in French and in Spanish.
constexpr int SeparatorBoxLeft = 16;
constexpr int OtherSeparatorLeft = SeparatorBoxLeft + 310;

// Sized in pixels like the fixed geometry around it: a point size would follow the screen's
// resolution and could outgrow its rectangle.
QFont TitleFont(int pixels) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(pixels);
    return font;
}

QLabel* StepLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(TitleFont(19));
    label->setStyleSheet(QStringLiteral("color: blue;"));
    return label;
}

// Replaces the label's whole style sheet, so repeated calls do not pile up; a font given with
// `setFont` stays.
void SetColour(QLabel* label, const char* colour) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
}

} // namespace

TwizImportUtilisateur::TwizImportUtilisateur(QWidget* owner, TdmSite& site, MessageSink& messages)
    : QDialog(owner), site_(site), messages_(messages) {
    setWindowTitle(QStringLiteral("Assistant d'importation des utilisateurs"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(FormWidth, FormHeight);
    // The light colour 15657703, with dark text.
    TessalineBlackStyle::ApplyLightSurface(*this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setProperty("HelpKeyword", QStringLiteral("PARAM_UTILISATEURS"));
    setProperty("HelpContext", HelpContext);

    Panel1 = new QLabel(QStringLiteral("Importations d'utilisateurs"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFont(TitleFont(19));
    Panel1->setGeometry(0, 0, FormWidth, TopPanelHeight);
    Panel1->setAlignment(Qt::AlignCenter);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages get the height the two bars leave: 700 - 35 - 41 = 624 pixels.
    PageControl1->setGeometry(0, TopPanelHeight, FormWidth,
                              FormHeight - TopPanelHeight - BottomPanelHeight);
    // The order of these calls gives each page the index that `tsAccueil`, `tsMapping` and
    // `tsImportation` are compared with. The bottom buttons do not exist yet, so building the file
    // page must not run a handler that enables `btnSuivant`.
    PageControl1->addWidget(BuildFilePage());
    PageControl1->addWidget(BuildMappingPage());
    PageControl1->addWidget(BuildImportPage());

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    bottom->setGeometry(0, FormHeight - BottomPanelHeight, FormWidth, BottomPanelHeight);
    btnPrecedent = new QPushButton(QStringLiteral("<< Précédent"), bottom);
    btnPrecedent->setGeometry(1180, 8, 100, 25);
    btnPrecedent->hide();
    btnSuivant = new QPushButton(QStringLiteral("Suivant >>"), bottom);
    btnSuivant->setGeometry(1290, 8, 100, 25);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), bottom);
    btnAnnuler->setGeometry(1490, 8, 100, 25);
    ButtonImport = new QPushButton(QStringLiteral("Importer"), bottom);
    ButtonImport->setGeometry(1390, 8, 90, 25);
    ButtonImport->hide();
    PanelStat = new QLabel(bottom);
    PanelStat->setObjectName(QStringLiteral("PanelStat"));
    PanelStat->setGeometry(8, 8, 900, 25);
    PanelStat->hide();
    // Return in a field (the path, the separator) acts on no button: the file dialog opens on
    // "Ouvrir" alone, and no page is left or run by a key meant for the field.
    for (QPushButton* button : {btnPrecedent, btnSuivant, btnAnnuler, ButtonImport})
        button->setAutoDefault(false);

    connect(btnSuivant, &QPushButton::clicked, this, [this] { btnSuivantClick(); });
    connect(btnPrecedent, &QPushButton::clicked, this, [this] { btnPrecedentClick(); });
    connect(ButtonImport, &QPushButton::clicked, this, [this] { ButtonImportClick(); });
    // "Annuler": the dialog's close result.
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { reject(); });

    // Last, because it uses the file page's boxes and `btnSuivant`, which must all have been
    // created.
    ResetHomePage();
}

TwizImportUtilisateur::~TwizImportUtilisateur() = default;

// Creates the three steps at once and leaves it to the handlers to reveal them:
// `ComboBoxTypeChange` shows the path box, `UpdateParameterBox` the parameters.
QWidget* TwizImportUtilisateur::BuildFilePage() {
    // Without a parent here: `addWidget` in the constructor hands the page to the stacked widget,
    // which then owns it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsAccueil"));
    page->setWindowTitle(QStringLiteral("Accueil"));

    TypeGroupBox = new QGroupBox(QStringLiteral("Type"), page);
    TypeGroupBox->setGeometry(BoxLeft, 24, BoxWidth, 105);
    StepLabel(QStringLiteral("1. Choisissez le type de fichier : "), TypeGroupBox)
        ->setGeometry(16, 24, 400, 28);
    ComboBoxType = new QComboBox(TypeGroupBox);
    ComboBoxType->setEditable(true);
    // Without this, Return would add the typed text to the list as a new item, with an index of
    // its own.
    ComboBoxType->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxType->addItem(QStringLiteral(".csv"));
    // The first item added to an empty box becomes the current one; -1 undoes that, so that no
    // type counts as chosen at the start.
    ComboBoxType->setCurrentIndex(-1);
    // A prompt in the box's typed text, which the window's translation leaves alone.
    ComboBoxType->setEditText(TextTranslation::Localised(QStringLiteral("Choisissez...")));
    ComboBoxType->setGeometry(16, 62, 200, 24);
    // An item chosen gives its index; typed text gives -1.
    connect(ComboBoxType, &QComboBox::activated, this, [this] { ComboBoxTypeChange(); });
    // `textEdited` fires for the user's typing only, not for text set by code, so the prompt above
    // and the index change made here do not call this handler.
    connect(ComboBoxType->lineEdit(), &QLineEdit::textEdited, this, [this] {
        ComboBoxType->setCurrentIndex(-1);
        ComboBoxTypeChange();
    });

    PathGroupBox = new QGroupBox(QStringLiteral("Chemin"), page);
    PathGroupBox->setGeometry(BoxLeft, 151, BoxWidth, 125);
    StepLabel(QStringLiteral("2. Indiquez son chemin : "), PathGroupBox)
        ->setGeometry(16, 24, 400, 28);
    OpenFileButton = new QPushButton(QStringLiteral("Ouvrir"), PathGroupBox);
    OpenFileButton->setGeometry(16, 60, 75, 25);
    OpenFileButton->setAutoDefault(false);
    PathTEdit = new QLineEdit(PathGroupBox);
    PathTEdit->setGeometry(100, 61, 620, 23);
    auto* errorBox = new QGroupBox(PathGroupBox);
    errorBox->setObjectName(QStringLiteral("GroupBox1"));
    errorBox->setGeometry(16, 88, 704, 32);
    LabelFileError = new QLabel(errorBox);
    LabelFileError->setAlignment(Qt::AlignCenter);
    LabelFileError->setFont(TitleFont(16));
    LabelFileError->setGeometry(2, 2, 700, 28);
    SetColour(LabelFileError, "red");
    connect(OpenFileButton, &QPushButton::clicked, this, [this] { OpenFileButtonClick(); });
    // `textChanged` also fires when code changes the text, so a path from the file dialog and the
    // clearing done by `ComboBoxTypeChange` are checked like typed ones.
    connect(PathTEdit, &QLineEdit::textChanged, this, [this] { PathTEditChange(); });

    ParameterGroupBox = new QGroupBox(QStringLiteral("Paramètres"), page);
    ParameterGroupBox->setGeometry(BoxLeft, 296, BoxWidth, 250);
    ParameterGroupBox->hide();
    StepLabel(QStringLiteral("3. indiquez les paramètres d'importations : "), ParameterGroupBox)
        ->setGeometry(16, 24, 500, 28);
    // The tab's two quotes and the blanks between them are part of its caption.
    RadioGroupSeparator = new QGroupBox(QStringLiteral("séparateurs"), ParameterGroupBox);
    RadioGroupSeparator->setGeometry(SeparatorBoxLeft, 64, 410, 90);
    separatorGroup_ = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Tabulation   \"        \""),
                             QStringLiteral("Point-virgule  \";\""),
                             QStringLiteral("Virgule  \",\""), QStringLiteral("Autre:")};
    for (int i = 0; i < 4; ++i) {
        SeparatorButtons[i] = new QRadioButton(items[i], RadioGroupSeparator);
        // Two columns of 196 px; "Autre:" (the last, 96 px) ends before `EditSeparator`.
        SeparatorButtons[i]->setGeometry(10 + (i % 2) * 200, 24 + (i / 2) * 30,
                                         i == Other ? 96 : 196, 24);
        // The id is the button's index, so the group's checked id can be used directly as an index
        // into `SeparatorButtons`.
        separatorGroup_->addButton(SeparatorButtons[i], i);
    }
    SeparatorButtons[Tab]->setChecked(true);
    EditSeparator = new QLineEdit(ParameterGroupBox);
    EditSeparator->setMaxLength(1);
    // A child of the parameter box, not of the separators' box, and created after it, so it lies
    // on top. "Autre:" is at y = 64 + 54 = 118 and ends at x = 16 + 210 + 96 = 322; the edit
    // follows on the same row at 326.
    EditSeparator->setGeometry(OtherSeparatorLeft, 118, 30, 23);
    HeadGroupBox = new QGroupBox(QStringLiteral("Entête"), ParameterGroupBox);
    HeadGroupBox->setGeometry(439, 64, 280, 120);
    auto* beginLabel =
        new QLabel(QStringLiteral("Commencer l'importation à la ligne:"), HeadGroupBox);
    beginLabel->setGeometry(10, 24, 200, 22);
    BeginSelector = new QSpinBox(HeadGroupBox);
    BeginSelector->setRange(1, 65535);
    BeginSelector->setValue(1);
    BeginSelector->setGeometry(210, 24, 60, 22);
    CheckBoxEntete = new QCheckBox(QStringLiteral("Contient une entête"), HeadGroupBox);
    CheckBoxEntete->setGeometry(10, 60, 200, 22);
    XmlGroupBox = new QGroupBox(QStringLiteral("Noeud XML"), ParameterGroupBox);
    XmlGroupBox->setGeometry(223, 190, 280, 50);
    XmlGroupBox->hide();
    return page;
}

int TwizImportUtilisateur::ActivePageIndex() const {
    return PageControl1->currentIndex();
}

// ------------------------------------------------------------------ navigation

void TwizImportUtilisateur::GoToPage(int page) {
    // Before `PageEntered`, which may start the import page at once; `GoBack` does the same, so
    // the associations are kept whichever way the page is left.
    if (ActivePageIndex() == tsMapping)
        KeepMapping();
    // The page being left is what "<< Précédent" returns to: going from 0 to 1 to 2 leaves 0, 1 in
    // the history, and two steps back take 1, then 0.
    PageHistory.append(ActivePageIndex());
    PageControl1->setCurrentIndex(page);
    PageEntered();
}

// Returns to the page last left and removes it from the history; the page left now is not
// recorded. With an empty history nothing happens.
void TwizImportUtilisateur::GoBack() {
    if (PageHistory.isEmpty())
        return;
    if (ActivePageIndex() == tsMapping)
        KeepMapping();
    PageControl1->setCurrentIndex(PageHistory.takeLast());
    // Before `PageEntered`, which may disable the button again. The page returned to was left
    // through this button, so it was complete then.
    btnSuivant->setEnabled(true);
    PageEntered();
}

// Must run after the page index has changed, since it reads the current page; the stacked widget
// does not call it by itself.
void TwizImportUtilisateur::PageEntered() {
    const int page = ActivePageIndex();
    // No next page, no button: with three pages, index 2 gives 3 < 3, and "Suivant >>" is hidden.
    btnSuivant->setVisible(page + 1 < PageCount);
    btnPrecedent->setVisible(!PageHistory.isEmpty());
    // Hidden on every entry; only the import page shows these two again.
    PanelStat->hide();
    ButtonImport->hide();
    switch (page) {
    case tsAccueil:
        // The path, type or parameters may change here, so associations made for the earlier file
        // cannot be relied on.
        ReloadMapping = true;
        break;
    case tsMapping:
        // Coming back from the import page keeps the associations made.
        if (ReloadMapping) {
            ReloadMapping = false;
            // The file page left the button enabled; it is disabled before the new file is loaded,
            // and this method does not enable it again.
            btnSuivant->setEnabled(false);
            PrepareMappingPage();
            LoadImportFile();
        }
        break;
    case tsImportation:
        PanelStat->show();
        ButtonImport->show();
        // Runs last, so whatever it does to the panel or the button stands.
        EnterImportPage();
        break;
    default:
        break;
    }
}

// Puts the file page back to its first step. The path text and `PageHistory` are left alone, and
// `PageEntered` is not called.
void TwizImportUtilisateur::ResetHomePage() {
    PageControl1->setCurrentIndex(tsAccueil);
    TypeGroupBox->show();
    PathGroupBox->hide();
    ParameterGroupBox->hide();
    btnSuivant->setEnabled(false);
    // Only the horizontal positions are set; they repeat those of `BuildFilePage`, so a change
    // there must be made here too.
    RadioGroupSeparator->move(SeparatorBoxLeft, RadioGroupSeparator->y());
    EditSeparator->move(OtherSeparatorLeft, EditSeparator->y());
    HeadGroupBox->move(439, HeadGroupBox->y());
    XmlGroupBox->move(223, XmlGroupBox->y());
}

// The page buttons do nothing while the import page walks the records: a page change would
// empty and rebuild the list under the loop that walks it.
void TwizImportUtilisateur::btnSuivantClick() {
    if (walking_)
        return;
    // The index needs no upper check: `PageEntered` hides the button on the last page.
    GoToPage(ActivePageIndex() + 1);
}

void TwizImportUtilisateur::btnPrecedentClick() {
    if (walking_)
        return;
    GoBack();
}

// ------------------------------------------------------------------ file page

void TwizImportUtilisateur::ComboBoxTypeChange() {
    // Stored before the path is emptied, because the check which that starts judges the path by
    // `FileType`.
    FileType = ComboBoxType->currentIndex();
    btnSuivant->setEnabled(false);
    // Emptying the path runs its check, also when it was empty already.
    if (PathTEdit->text().isEmpty())
        PathTEditChange();
    else
        PathTEdit->clear();
    if (FileType == ImportFileCheck::CsvType) {
        PathGroupBox->show();
        ParameterGroupBox->hide();
    } else if (FileType == NoTypeChosen) {
        // Typed text is no type: both later steps disappear until an item of the list is chosen.
        PathGroupBox->hide();
        ParameterGroupBox->hide();
    }
}

QString TwizImportUtilisateur::RunFileDialog(const QString& folder, const QString& filter,
                                             const QString& suffix) {
    // A function set in `fileDialog_` answers in place of the Qt dialog, with the same arguments;
    // in both cases an empty result means that nothing was chosen.
    if (fileDialog_)
        return fileDialog_(this, folder, filter, suffix);
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept,
                        TextTranslation::Localised(QStringLiteral("Importer")));
    dialog.setDirectory(folder);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Only puts the chosen path into the edit; the edit's `textChanged` then runs the check, as for a
// typed path.
void TwizImportUtilisateur::OpenFileButtonClick() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString chosen;
    if (IsWindowsVistaOrLater()) {
        const bool csv = FileType == ImportFileCheck::CsvType;
        chosen = RunFileDialog(
            documents,
            csv ? TextTranslation::Localised(QStringLiteral("Fichier CSV (*.csv)")) : QString(),
            csv ? QStringLiteral("csv") : QString());
    } else {
        chosen = RunFileDialog(documents, QStringLiteral("*.txt"), QStringLiteral("txt"));
    }
    // Cancelling changes nothing.
    if (!chosen.isEmpty())
        PathTEdit->setText(chosen);
}

// In this order: the check sets `FileValid`, which the parameter box depends on. Runs at every
// change of the text, so at each key typed.
void TwizImportUtilisateur::PathTEditChange() {
    CheckImportFile();
    UpdateParameterBox();
}

// Translates the texts itself, since they are set while the window is already in use.
void TwizImportUtilisateur::CheckImportFile() {
    const ImportFileCheck check = ImportFileCheck::Of(PathTEdit->text(), FileType);
    FileValid = check.valid;
    FileStatus = check.status;
    switch (check.status) {
    case ImportFileCheck::Valid:
        LabelFileError->setText(TextTranslation::Localised(ValidFileText));
        SetColour(LabelFileError, "green");
        break;
    case ImportFileCheck::EmptyPath:
        // An empty path is a step not done yet rather than an error, so no message is shown.
        LabelFileError->clear();
        break;
    case ImportFileCheck::WrongExtension:
        LabelFileError->setText(TextTranslation::Localised(WrongExtensionText));
        SetColour(LabelFileError, "red");
        break;
    case ImportFileCheck::Missing:
        LabelFileError->setText(TextTranslation::Localised(MissingFileText));
        SetColour(LabelFileError, "red");
        break;
    }
    // Follows every check, so editing an accepted path into a wrong one disables the button again.
    btnSuivant->setEnabled(FileValid);
}

void TwizImportUtilisateur::UpdateParameterBox() {
    // Both are needed: the file passes its check and the type is CSV. Otherwise the whole box is
    // hidden, and the settings entered in it stay in their widgets.
    const bool shown = FileValid && FileType == ImportFileCheck::CsvType;
    ParameterGroupBox->setVisible(shown);
    if (!shown)
        return;
    XmlGroupBox->hide();
    RadioGroupSeparator->show();
    EditSeparator->show();
    HeadGroupBox->show();
}

} // namespace tess
