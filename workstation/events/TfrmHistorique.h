#pragma once

#include "workstation/core/FicheOperateur.h"
#include "workstation/events/HistoryExports.h"
#include "workstation/events/HistoryQuery.h"
#include "workstation/events/HistoryWindowServices.h"
#include "workstation/events/THistoryFilter.h"
#include "workstation/reports/ReportDocument.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTimeEdit;

class QFileDialog;

namespace tess {

class HistoryFindBar;
class HistoryTableModel;
class TAssistantFiltreHisto;

// "Historique": searches the events of the open site newest first, by sectors, dates and a
// history filter (none, a saved one, or one built for this search with the filter wizard),
// at most 1000 rows unless the limit is lifted; exports the rows (text, spreadsheet, XML),
// prints them, and lets operator 1 purge the events older than three months. Every statement
// goes through the site connection with its values bound (HistoryQuery).
class TfrmHistorique : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 6012;
    static constexpr int DefaultLimit = 1000;

    TfrmHistorique(QWidget* owner, const FicheOperateur& record, HistoryWindowServices services);
    ~TfrmHistorique() override;

    // --- seams: tests replace the modal parts
    // Runs a filter wizard modally; its dialog result.
    std::function<int(TAssistantFiltreHisto& wizard)> ExecWizard;
    // The file an export writes; empty cancels.
    std::function<QString(HistoryExports::Format format)> ChooseExportFile;
    // The save dialog of an export, over `folder`, with the format's filter and extension.
    static std::unique_ptr<QFileDialog> ExportDialog(QWidget* parent, const QString& folder,
                                                     HistoryExports::Format format,
                                                     int languageOffset);
    // Shows the report (its preview by default).
    std::function<void(const ReportDocument& document)> ShowReport;

    // --- handlers
    void FormShow();
    void Action_SelectionExecute();
    void actionChercherExecute();
    void ActionFiltresExecute();
    void actionImprimerExecute();
    void acExportTXTExecute() { Export(HistoryExports::Text); }
    void acExportXLSExecute() { Export(HistoryExports::Spreadsheet); }
    void acExportXMLExecute() { Export(HistoryExports::Xml); }
    void ActionPurgeExecute();
    void Action_ConnexionExecute();
    void Action_RafraichirExecute();
    void refreshButtonClick();
    void LimitResultsCheckBoxClick();
    void DateFilterCheckBoxClick();
    void RadioButtonCategorieEnregClick();

    // --- operations
    void LoadSectorChecklist();
    void LoadSavedFilterList();
    // False when the chosen filter is gone (deleted from another window or workstation since
    // the list was read): the operator is told, the list is read again, nothing is loaded.
    bool LoadSavedFilter();
    void UpdateCaption();
    void RunHistoryQuery();
    HistoryQuery::Statement BuildHistoryQuery() const;

    const THistoryFilter& Filter() const { return filter_; }
    const HistoryQuery::Statement& LastStatement() const { return statement_; }
    // Every row of the last search as texts (the rows still to come read first): a copy, for
    // tests and small searches.
    QList<QStringList> Rows() const;
    HistoryTableModel* Model() const { return model_; }
    int SearchCount() const { return searches_; }

    // The two captions: "Historique" and "Historique (filtre évènement sélectionné).".
    static const QStringList Captions;

    QWidget* Panel_Requetes = nullptr;
    QGroupBox* GroupBoxSecteurs = nullptr;
    QListWidget* AreasCheckListBox = nullptr;
    QCheckBox* DateFilterCheckBox = nullptr;
    QLabel* LabelDebut = nullptr;
    QLabel* LabelFin = nullptr;
    QDateEdit* fromDateTimePicker = nullptr;
    QDateEdit* toDateTimePicker = nullptr;
    QTimeEdit* fromTimePicker = nullptr;
    QTimeEdit* toTimePicker = nullptr;
    QRadioButton* RadioButtonCategorie = nullptr;
    QRadioButton* RadioButtonCategorieEnreg = nullptr;
    QRadioButton* RadioButtonCategorieCreer = nullptr;
    QComboBox* AdvDBLookupComboBox_Filtre = nullptr;
    QCheckBox* LimitResultsCheckBox = nullptr;
    QSpinBox* recordLimitSpin = nullptr;
    QPushButton* refreshButton = nullptr;
    QTableView* DBAdvGrid1 = nullptr;
    HistoryFindBar* SearchBar = nullptr;
    QMenuBar* ActionMainMenuBar1 = nullptr;
    QAction* Action_Selection = nullptr;
    QAction* actionChercher = nullptr;
    QAction* ActionFiltres = nullptr;
    QAction* actionImprimer = nullptr;
    QAction* acExportTXT = nullptr;
    QAction* acExportXLS = nullptr;
    QAction* acExportXML = nullptr;
    QAction* ActionPurge = nullptr;
    QAction* Action_Connexion = nullptr;
    QAction* Action_Rafraichir = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildPanel();
    void BuildMenu();
    void Export(HistoryExports::Format format);
    QString SiteName() const;
    bool IsAdministrator() const;
    // The operator's sectors checked in the list, as one mask.
    qint32 CheckedSectorMask() const;

    qint32 operatorId_ = 0;
    HistoryWindowServices services_;
    THistoryFilter filter_;
    HistoryQuery::Statement statement_;
    HistoryTableModel* model_ = nullptr;
    bool shown_ = false;
    int searches_ = 0;
};

} // namespace tess
