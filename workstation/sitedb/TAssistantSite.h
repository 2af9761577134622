#pragma once

#include "workstation/core/SiteDialogs.h"
#include "workstation/sitedb/ModalResult.h"
#include "workstation/sitedb/SiteWizardModules.h"
#include "workstation/sitedb/SiteWizardSave.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

class MessageSink;
class TdmApplication;
class TdmSite;

// "Assistant ajouter un site": the creation method, the site name, the sectors, the number of
// controllers with their models and bus modules, and up to ten users with one badge each; its
// "Enregistrer" writes the whole new site (SiteWizardSave). The controller page's rules live in
// SiteWizardModules; this window binds them to the palette, the tabs and the bus trees.
//
// The caller reads `Result()`: Ok (then `SiteName` and `DatabaseFileName` name the new site),
// No (the empty-site method: the caller goes on with the site record dialog), Close ("Annuler")
// or Cancel (the close box, confirmed).
class TAssistantSite : public QDialog {
    Q_OBJECT
public:
    // Pages of `PageControl1`, by position.
    enum Page { tsAccueil, tsSite, tsSecteurs, tsNbCentrales, tsCentrales, tsUtilisateurs };
    // Creation methods, the items of `addMethodGroupBox`.
    enum Method { ManualControllers, AutomaticSearch, EmptySite };

    static constexpr int HelpContext = 3005;
    static constexpr int MaxSectors = 32;
    static constexpr int MaxUsers = 10;

    // What the sector buttons run: the sector dialog (TdlgSociete) on the entry's validity and
    // label, which it changes on Ok. Tests replace it.
    using SectorDialogRunner =
        std::function<ModalResult(QWidget* owner, qint32& validity, QString& label)>;
    // Makes the controller search window (owner: the wizard), shown modally once the new site
    // database is open; it writes the controllers it finds into that database.
    using SearchWindowMaker = std::function<QDialog*(QWidget* owner)>;

    // What is dragged onto a bus tree: a module picture (its model) or the selection of a bus
    // tree (its bus index).
    struct DragSource {
        enum Kind { Picture, Tree, Other } kind = Other;
        int value = 0;
    };

    TAssistantSite(QWidget* owner, TdmApplication& application, TdmSite& site,
                   MessageSink& messages);
    ~TAssistantSite() override;

    // Runs a new wizard modally, as the site life cycle asks for it: Created (with the new
    // site's name and database file in `site`), DescribeInRecordDialog (the empty-site method)
    // or Cancelled ("Annuler", or the close box confirmed). `searchWindow` makes the controller
    // search window of the automatic method (a stand-in when empty).
    static SiteWizardResult RunModal(QWidget* owner, TdmApplication& application, TdmSite& site,
                                     MessageSink& messages, SiteChoice& choice,
                                     SearchWindowMaker searchWindow = {});
    // The same reading of a finished wizard.
    static SiteWizardResult ResultOf(ModalResult result);

    ModalResult Result() const { return ModalResult(result()); }
    QString SiteName() const;
    const QString& DatabaseFileName() const { return databaseFileName_; }

    void SetSectorDialogRunner(SectorDialogRunner runner) { sectorDialog_ = std::move(runner); }
    void SetSearchWindowMaker(SearchWindowMaker maker) { searchWindowMaker_ = std::move(maker); }
    SiteWizardSave& Save() { return save_; }

    // --- state

    int ActivePageIndex() const;
    const QList<int>& PageHistory() const { return pageHistory_; }
    const std::vector<SiteWizardSave::Sector>& SectorList() const { return sectorList_; }
    const SiteWizardModules& Modules() const { return modules_; }
    QDialog* SearchWindow() const { return searchWindow_; }
    const QList<QPixmap>& ImageList() const { return imageList_; }

    // --- handlers (the widgets' signals run them; tests call them as the operator would)

    void btnSuivantClick();
    void btnPrecedentClick();
    void btnTerminerClick();
    void addMethodGroupBoxClick();
    void edSiteChange();
    void edNbCentralesChange();
    void btnAjouterSocieteClick();
    void btnModifierSocieteClick();
    void btnSupprimerSocieteClick();
    // Rows of `sgUtilisateurs` count the users from 0 (the header is not a row here).
    bool sgUtilisateursCanEditCell(int row, int column) const;
    // The value typed in a cell, before it is kept; false (message shown) when refused.
    bool sgUtilisateursCellValidate(int row, int column, const QString& value);
    // Why that value is refused, without a word to the operator; empty when it is taken.
    QString sgUtilisateursCellRefusal(int row, int column, const QString& value) const;
    void btnOperateurAjouterClick();
    void btnOperateurSupprimerClick();

    // Controller page.
    void cbModeleChange();
    void TabControl1Change();
    // A drop on the tree of bus `bus` (0 to 3).
    void TreeView1DragDrop(int bus, const DragSource& source);
    // The selection of the tree of bus `sourceBus` dropped on the recycle bin.
    void imgCorbeilleDragDrop(int sourceBus);
    // In-place edit ended on an item of the tree of bus `bus`.
    void TreeView1Edited(int bus, QTreeWidgetItem* item, const QString& text);
    QTreeWidget* TreeView(int bus) const { return treeViews_[bus]; }

    // --- controls

    QStackedWidget* PageControl1 = nullptr;
    QGroupBox* addMethodGroupBox = nullptr;
    QRadioButton* methodButtons[3] = {};
    QLineEdit* edSite = nullptr;
    QCheckBox* chkSocietes = nullptr;
    QTableWidget* sgSocietes = nullptr;
    QPushButton* btnAjouterSociete = nullptr;
    QPushButton* btnModifierSociete = nullptr;
    QPushButton* btnSupprimerSociete = nullptr;
    QSpinBox* edNbCentrales = nullptr;
    QLabel* imgCorbeille = nullptr;
    QLabel* img4330 = nullptr;
    QLabel* img4350 = nullptr;
    QLabel* img4390 = nullptr;
    QTabBar* TabControl1 = nullptr;
    QComboBox* cbModele = nullptr;
    QLabel* lbBus[SiteWizardModules::BusCount] = {};
    QTableWidget* sgUtilisateurs = nullptr;
    QPushButton* btnOperateurAjouter = nullptr;
    QPushButton* btnOperateurSupprimer = nullptr;
    QPushButton* btnPrecedent = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnTerminer = nullptr;
    QPushButton* btnAnnuler = nullptr;
    QListWidget* ListBoxAssistantSite = nullptr;

protected:
    // The close box (and Escape): asks "Voulez-vous quitter l'assistant ?".
    void reject() override;

private:
    QWidget* BuildPage(const QString& title);
    void BuildControllerPage(QWidget* page);
    void GoToPage(int index);
    void UpdateButtons();
    // Makes `shown` ("Suivant >>" or "Enregistrer") the default button, and gives it the focus
    // when asked (the focus was on the button it replaces).
    void ShowDefaultButton(QPushButton* shown, bool takeFocus);
    void EnableSectorButtons();
    void RewriteSectorGrid();
    void ShowBusesOfModel();
    // The tree widget of a bus shows the bus's nodes again.
    void RebuildTree(int bus);
    std::vector<SiteWizardModules::NodeRef> SelectedNodes(int bus) const;
    SiteWizardSave::Content Content() const;
    ModalResult RunSectorDialog(qint32& validity, QString& label);

    TdmApplication& application_;
    TdmSite& site_;
    MessageSink& messages_;
    SiteWizardModules modules_;
    SiteWizardSave save_;
    QButtonGroup* methodGroup_ = nullptr;
    QTreeWidget* treeViews_[SiteWizardModules::BusCount] = {};
    QList<QPixmap> imageList_;

    std::vector<SiteWizardSave::Sector> sectorList_;
    QList<int> pageHistory_;
    QPointer<QDialog> searchWindow_;
    QString databaseFileName_;
    SectorDialogRunner sectorDialog_;
    SearchWindowMaker searchWindowMaker_;
    bool saving_ = false;
    bool rebuilding_ = false;
};

} // namespace tess
