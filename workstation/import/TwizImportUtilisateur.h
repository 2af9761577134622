#pragma once

#include "workstation/import/ImportMapping.h"
#include "workstation/import/InfosImportUtilisateur.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTableWidget;

namespace tess {

class ImportPreviewModel;
class ImportTitleDelegate;
class MessageSink;
class TdmSite;

// "Assistant d'importation des utilisateurs": the modal wizard that imports users from a
// separated-text file into the open site. Its file page chooses and checks the file and its
// parameters, its mapping page associates each column of the file's shown line with a user
// field (the rules live in ImportMapping, the file's lines and fields in ImportFileText), and
// its import page builds the records (ImportRecordBuilder), previews them (ImportPreviewModel)
// and writes them (ImportRun). While the import page walks the records (their build, the two
// preview fills, the run) the page buttons do nothing and a close waits for the walk to end.
class TwizImportUtilisateur : public QDialog {
    Q_OBJECT
public:
    // Pages of `PageControl1`, by position.
    enum Page { tsAccueil = 0, tsMapping = 1, tsImportation = 2 };
    static constexpr int PageCount = 3;
    static constexpr int HelpContext = 7002;
    // `FileType` before any type is chosen (0 is ".csv", -1 typed text).
    static constexpr int NoTypeChosen = 1;
    // Items of `RadioGroupSeparator`.
    enum Separator { Tab = 0, Semicolon = 1, Comma = 2, Other = 3 };

    // Runs the file dialog from the documents folder with its filter ("Fichier CSV (*.csv)")
    // and default suffix; the chosen path, or the empty text when cancelled. Tests replace it.
    using FileDialogRunner = std::function<QString(QWidget* owner, const QString& folder,
                                                   const QString& filter, const QString& suffix)>;

    TwizImportUtilisateur(QWidget* owner, TdmSite& site, MessageSink& messages);
    ~TwizImportUtilisateur() override;

    void SetFileDialogRunner(FileDialogRunner runner) { fileDialog_ = std::move(runner); }
    // Lets the message loop process its pending messages inside the import page's long loops;
    // tests replace it to act at those points (the default processes the events).
    void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }

    // --- navigation

    void GoToPage(int page);
    void GoBack();
    void PageEntered();
    void ResetHomePage();
    int ActivePageIndex() const;

    // --- file page

    void CheckImportFile();
    void UpdateParameterBox();

    // --- mapping page (TwizImportUtilisateurMapping.cpp)

    // The separator chosen on the file page, kept in `LineFieldsDelimiter`; none when "Autre:"
    // has no character.
    std::optional<QChar> SeparatorChar();
    void PrepareMappingPage();
    // Reads the file into the text `RichEdit1Text` and fills the grid from its shown line;
    // false (the error shown, "Suivant >>" left disabled) when the file cannot be read or the
    // separator is missing.
    bool LoadImportFile();
    void ValidateMapping();
    // The grid's rows count from 1 (row 0 is the header), as the file's columns.
    bool sgAssociationCanEditCell(int row, int column) const;
    // The item `item` of the drop-down (its index in the title list) chosen for row `row`.
    void sgAssociationComboChange(int row, int item);
    // The texts of grid row `row` (from 1) as shown: column 0 the file field, column 1 the
    // title in the window's language.
    QString AssociationCell(int row, int column) const;
    // The association of grid row `row` (from 1): a position in the title list, 0 for none.
    int AssociationPosition(int row) const;
    int AssociationRowCount() const;

    // --- import page (TwizImportUtilisateurImport.cpp)

    // The associated columns of the mapping grid into `ColumnTitleMap` (file column -> title
    // position).
    void BuildColumnMap();
    // Reads the file again and appends one record per data line to `ImportRecords`; false, with
    // no record, when no file type was chosen (`FileType` 1). A file that cannot be read, or a
    // line to cut without a separator, shows its error and stops the page's entry.
    bool BuildImportRecords();
    void PreparePreviewPage();
    void FillPreImportGrid();
    void CheckBoxIgnoreErrorsClick();
    void ButtonImportClick();
    // Writes the records, shows the count and closes the wizard.
    void RunImport();
    // True while the import page walks the records.
    bool IsWalkingRecords() const { return walking_; }

    // --- handlers (the widgets' signals run them; tests call them as the operator would)

    void btnSuivantClick();
    void btnPrecedentClick();
    void ComboBoxTypeChange();
    void OpenFileButtonClick();
    void PathTEditChange();
    void CheckBoxTypeSelectClick();
    void CheckBoxStatusSelectClick();
    // "Annuler", the close box and Escape: during a walk of the records the wizard closes once
    // the walk has ended.
    void reject() override;

    // --- members the wizard's pages share

    qint32 FileType = NoTypeChosen;
    bool FileValid = true;
    qint32 FileStatus = 0;
    QList<InfosImportUtilisateur> ImportRecords;
    QStringList LineFields;
    QChar LineFieldsDelimiter;
    QMap<int, int> ColumnTitleMap;
    QList<int> PageHistory;
    bool ReloadMapping = true;
    bool HasInvalidRows = false;
    // Title positions and used positions of the mapping page.
    ImportMapping Mapping;
    // The whole text of the file, as the mapping page loaded it.
    QString RichEdit1Text;

    // --- controls

    QLabel* Panel1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QPushButton* btnPrecedent = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnAnnuler = nullptr;
    QPushButton* ButtonImport = nullptr;
    QLabel* PanelStat = nullptr;

    QGroupBox* TypeGroupBox = nullptr;
    QComboBox* ComboBoxType = nullptr;
    QGroupBox* PathGroupBox = nullptr;
    QPushButton* OpenFileButton = nullptr;
    QLineEdit* PathTEdit = nullptr;
    QLabel* LabelFileError = nullptr;
    QGroupBox* ParameterGroupBox = nullptr;
    QGroupBox* RadioGroupSeparator = nullptr;
    QRadioButton* SeparatorButtons[4] = {};
    QLineEdit* EditSeparator = nullptr;
    QGroupBox* HeadGroupBox = nullptr;
    QSpinBox* BeginSelector = nullptr;
    QCheckBox* CheckBoxEntete = nullptr;
    QGroupBox* XmlGroupBox = nullptr;

    QTableWidget* sgAssociation = nullptr;
    QGroupBox* GroupBoxDefaut = nullptr;
    QCheckBox* CheckBoxTypeSelect = nullptr;
    QComboBox* ComboBoxTypeSelect = nullptr;
    QCheckBox* CheckBoxStatusSelect = nullptr;
    QComboBox* ComboBoxStatusSelect = nullptr;
    QWidget* panelHelp = nullptr;
    QLabel* LabelHelp = nullptr;

    QTableView* sgPreImport = nullptr;
    ImportPreviewModel* PreviewModel = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CheckBoxIgnoreErrors = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    // "Ignorer " (0) and "Remplacer" (1).
    QRadioButton* RadioGroup1Items[2] = {};
    QGroupBox* GroupBox3 = nullptr;

    // Texts of the file check and of the mapping page's failures.
    static const QString ValidFileText;
    static const QString WrongExtensionText;
    static const QString MissingFileText;
    static const QString EmptySeparatorText;
    // A file read whole in which no line from the start line gives a record.
    static const QString NoUserLineText;

private:
    QWidget* BuildFilePage();
    QWidget* BuildMappingPage(); // TwizImportUtilisateurMapping.cpp
    QWidget* BuildImportPage();  // TwizImportUtilisateurImport.cpp
    // Reads the file named by `PathTEdit` into `RichEdit1Text`; shows the error when it cannot.
    bool ReadImportFile();
    // Entering the import page: the preparation, the build and the second fill, as one walk.
    void EnterImportPage();
    void ProcessMessages();
    // Ends a walk of the records; a close asked meanwhile happens now.
    void EndWalk();
    QString RunFileDialog(const QString& folder, const QString& filter, const QString& suffix);
    // A title cell left without association (a row the preset leaves empty).
    static constexpr int NoAssociation = -1;
    // Shows `position` (or no association) in the title cell of row `row` (from 1).
    void SetAssociation(int row, int position);
    // Every grid row's association, rows from 1 in order.
    QList<int> AssociationPositions() const;
    // What the associations of the mapping page were made for: the file, the separator and
    // the shown line's fields.
    QString MappingKey() const;
    // Keeps the associations when the mapping page is left, so that coming back to it on the
    // same file (after "<< Précédent" to the file page) shows them again.
    void KeepMapping();

    TdmSite& site_;
    MessageSink& messages_;
    FileDialogRunner fileDialog_;
    QButtonGroup* separatorGroup_ = nullptr;
    ImportTitleDelegate* titleDelegate_ = nullptr;
    QButtonGroup* existingGroup_ = nullptr;
    std::function<void()> pump_;
    bool walking_ = false;
    bool closeAsked_ = false;
    // The last build cut the file into records.
    bool recordsRead_ = false;
    // "Importer" as the ignore box last left it; a file without a user line disables it
    // whatever the box says.
    bool importChosen_ = true;
    QString keptMappingKey_;
    QList<int> keptCells_;
};

} // namespace tess
