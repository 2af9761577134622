#pragma once

#include "workstation/core/Enabler.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/SiteLifeCycleHost.h"
#include "workstation/core/WorkspaceProcesses.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMdiArea;
class QToolButton;

namespace tess {

class MessageSink;
class PlaceholderSiteDialogs;
class Session;
class SiteArchiveActions;
class SiteDatabaseActions;
class SiteDialogs;
class SiteLifeCycle;
class SiteOpener;
class SupervisorActions;
class TdmApplication;
class TfrmParentChild;

// The main window of the workstation and the MDI parent of every list window: a home board of
// five tiles (sites, session, preferences, operators, help) with their popups, and, once a site
// is open, a navigation bar over three boards of tiles and the live event window. It connects
// the application database when first shown, opens the operator session, keeps every tile
// enabled or visible as the session, the open site and the operator's rights say, and closes
// the site and the database when it goes.
//
// The site actions run through `SiteLifeCycle`, which this window hosts; the site dialogs plug
// in through `SetSiteDialogs`, the site module's deletion and identification rows through
// `SetSiteDatabaseActions`. Windows of the later subsystems come from the `HomeWindowFactory`
// (the hidden centralisation control window under "TForm_Cde_Centralisation", with the command
// byte as its number).
class TfrmAccueil : public QMainWindow, public SiteLifeCycleHost {
    Q_OBJECT
public:
    // Help contexts of the home window.
    static constexpr int HelpManual = 1000;
    static constexpr int HelpHome = 2000;
    static constexpr int HelpHomeWithNavigation = 3000;
    static constexpr int HelpSessionTile = 3001;
    static constexpr int HelpHelpPopup = 3002;
    static constexpr int HelpOperatorsPopup = 3003;
    static constexpr int HelpPreferencesPopup = 3004;
    static constexpr int HelpSitesPopup = 3005;
    static constexpr int HelpSitesPopupWithNavigation = 3006;
    static constexpr int HelpOperation = 6000;
    static constexpr int HelpSettings = 7000;
    static constexpr int HelpMaintenance = 9000;

    static inline const QString ApplicationTitle = QStringLiteral("Tessaline");
    // The 27 tiles of the three boards whose enabling follows the operator's rights.
    static const QStringList GatedTiles;

    // Opens a help file at a context; false when it could not be opened.
    using HelpViewer = std::function<bool(const QString& file, int context)>;

    // The modules outlive the window.
    TfrmAccueil(TdmApplication& application, SiteOpener& sites, MessageSink& messages,
                QWidget* parent = nullptr);
    ~TfrmAccueil() override;

    // --- operations of the home window

    // Connects the application database; on failure shows why. Selects the home board in
    // every case. True when connected.
    bool ConnectApplicationDatabase();
    // Opens an operator session: the login dialog when an operator has a password, else
    // operator 1's session without a dialog.
    void OuvrirSession();
    // Ends the current session, closing its open site through `CloseSite` first.
    void EndSession();
    // Closes the open site and what belongs to it (list windows, live event window, in-process
    // centralisation server).
    void CloseSite();
    // Prepares the workspace of the site the session has just opened ("N" new, "O" opened).
    virtual void OpenSiteWorkspace(QChar mode);

    // --- the site life cycle and what plugs into it

    SiteLifeCycle& LifeCycle() { return *lifeCycle_; }
    // The site wizard and dialogs; placeholders until set. Outlive the window.
    void SetSiteDialogs(SiteDialogs& dialogs);
    void SetSiteDatabaseActions(SiteDatabaseActions* actions);
    void SetWorkspaceProcesses(WorkspaceProcesses processes);
    // The export and import of site archives; none until set. Outlives the window.
    void SetSiteArchives(SiteArchiveActions* archives) { archives_ = archives; }
    // The supervisor launcher of "SUPERVISION"; none until set. Outlives the window.
    void SetSupervisorLauncher(SupervisorActions* supervisor) { supervisor_ = supervisor; }
    // "SUPERVISION": the supervisor for the open site's database file (the tile stays
    // disabled: the installation has no supervisor program).
    void nav_supervisionClick();

    // The refresh of the whole board, and its parts.
    void MajAccueil();
    void UpdateSitesTile();
    void UpdateOperatorsTile();
    void MajTitre();
    void UpdateNavigationBar();

    // Shows the board of a navigation tab.
    void tileNavigationClick(QAbstractButton* sender);
    // Places the live event window and gives the list windows the client height.
    void ArrangeChildren();
    // Logo and boards centred, then `ArrangeChildren`.
    void AdvMetroFormResize();
    // The connection state at the foot of the background, as wide as the window allows.
    void PlaceConnectionState();
    // The state of the application database's connection at the window's foot (none: hidden),
    // the home page shown.
    void ShowConnectionState(const QString& state);
    // The application database attached by the outage after the window started while its
    // server did not answer: the window goes on as after a first connection (the session).
    void ApplicationDatabaseBack();
    // Back from a list window: the equipment window again after the output-group or lift-group
    // list, else the navigation bar and background.
    void RestoreNavigation();

    // Windows ends the desktop session: the window closes without asking.
    void QueryEndSession();

    // Opens the help file at a context (the manual, or the window's current context on F1).
    void ShowHelp(int context);

    // --- state, for the tests and the program

    int HelpContext() const { return helpContext_; }
    const QString& HelpFile() const { return helpFile_; }
    const QString& DataFolder() const { return dataFolder_; }
    const QString& ApplicationDatabaseFile() const { return applicationDatabaseFile_; }
    bool IsClosing() const { return closing_; }
    bool NoQuestion() const { return noQuestion_; }
    HomeWindowFactory& WindowFactory() { return factory_; }
    void SetHelpViewer(HelpViewer viewer) { helpViewer_ = std::move(viewer); }
    // Any tile, popup tile or navigation tab by its component name.
    QToolButton* Tile(const QString& name) const;
    // The list window last opened from a tile ("settings_users", ...), while it exists.
    TfrmParentChild* ListWindow(const QString& tileName) const;
    QWidget* LiveEventWindow() const { return frmEvenements_; }
    QWidget* CentralisationServer() const { return FormCentralisation_; }
    QWidget* CentralisationCommandWindow() const { return Form_Cde_Centralisation_; }
    QMdiArea* MdiArea() const { return mdiArea; }
    // The text k of the window's hidden list.
    QString ListBoxText(int index) const;

    // Components (names as in the form).
    QMdiArea* mdiArea = nullptr;
    QWidget* PanelFond = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* LabelChoix = nullptr;
    // Why the application database is not connected, and what to do; hidden once connected.
    QLabel* LabelConnectionState = nullptr;
    QListWidget* ListBoxFormAccueil = nullptr;
    QWidget* panelCentrage = nullptr;
    QWidget* panelCentrageCommandes = nullptr;
    QWidget* panelCentrageParametrage = nullptr;
    QWidget* panelCentrageConnexion = nullptr;
    QWidget* panelNavigation = nullptr;
    QFrame* popupSites = nullptr;
    QFrame* popupOperateurs = nullptr;
    QFrame* popupPreferences = nullptr;
    QFrame* popupAide = nullptr;
    QWidget* panelSites = nullptr;
    QWidget* panelOperateurs = nullptr;
    QWidget* panelPreferences = nullptr;
    QWidget* panelAide = nullptr;
    QToolButton* home_sites = nullptr;
    QToolButton* home_session = nullptr;
    QToolButton* home_settings = nullptr;
    QToolButton* home_operators = nullptr;
    QToolButton* home_help = nullptr;
    QToolButton* nav_home = nullptr;
    QToolButton* nav_exploitation = nullptr;
    QToolButton* nav_siteSettings = nullptr;
    QToolButton* nav_events = nullptr;
    QToolButton* nav_supervision = nullptr;
    QToolButton* nav_video = nullptr;
    QToolButton* nav_siteConnectionSettings = nullptr;

signals:
    // The window was closed for good (the close was confirmed or Windows ends the session).
    void Closed();

public slots:
    void home_sitesClick();
    void home_sessionClick();
    void home_settingsClick();
    void home_operatorsClick();
    void home_helpClick();
    void operators_addClick();
    void operators_modifyClick();
    void operators_deleteClick();
    void tileAideManuelClick();
    void tileAideAboutClick();
    void tilePrefBDClick();
    void tilePerfLanguesClick();
    void tileSiteFermerClick();

protected:
    // The dialogs and steps of the session and site actions; the tests answer in their place.

    // The login dialog; it opens the session, its linked site and the workspace itself, and
    // refreshes the window.
    virtual void ShowLoginDialog();
    // The operator selection (mode 0 to modify, 1 to delete); true with a chosen operator.
    virtual bool SelectOperator(int mode, qint32& operatorId);
    // A site tile other than "Fermer": new, open, modify and delete run the site life cycle;
    // import and export belong to the site archives.
    virtual void SiteAction(const QString& tileName);
    // Tells the centralisation service which site to serve.
    virtual void PrepareCentralisation(const QString& siteFile, QChar mode);
    // On WM_CENTRALISATION_DONE.
    virtual void CentralisationCommandDone();
    // Shows a window modally; the tests answer in its place.
    virtual int ExecModal(QDialog& dialog);

    // --- SiteLifeCycleHost
    QWidget* HostWindow() override { return this; }
    QString WorkspaceFolder() const override { return dataFolder_; }
    QString HostText(int index) const override { return ListBoxText(index); }
    void CloseAllChildren() override;
    bool HasOpenChildren() const override;
    void RecreateLiveEventWindow() override;
    bool HasCentralisationServer() const override { return !FormCentralisation_.isNull(); }
    void CreateCentralisationServer() override;
    bool HasCentralisationCommandWindow() const override {
        return !Form_Cde_Centralisation_.isNull();
    }
    bool CreateCentralisationCommandWindow(char command) override;
    void FreeCentralisationCommandWindow() override;
    void CloseOpenSite() override { CloseSite(); }
    void RefreshHome() override { MajAccueil(); }
    void Repaint() override { repaint(); }
    // The message panel of the deletion, closing itself after 5000 ms.
    void ShowTransientMessage(const QString& caption, const QString& text) override;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

    TdmApplication& application_;
    SiteOpener& sites_;
    MessageSink& messages_;

private:
    void BuildForm();
    void BuildHomeBoard();
    void BuildBoards();
    void BuildPopups();
    void BuildNavigation();
    QToolButton* MakeTile(QWidget* parent, const QString& name, const QString& caption,
                          const QSize& size, const QString& colour);
    // Sets a tile's caption, broken into lines to fit the tile.
    void SetTileCaption(QToolButton* tile, const QString& caption);
    QFrame* MakePopup(const QString& name, const QString& panelName, QWidget*& panel);
    void FitPanelHeight(QWidget* panel);
    void ShowPopup(QFrame* popup, QWidget* tile, bool leftOfTile, int context);
    void ClosePopups();
    void PopupClosed();

    void WM_Mdp_Form();
    // The lock folder of the embedded engine was lost (`WorkstationLockFolder`): told, the
    // session ended, the session tile left to attach again.
    void LockFolderLost(const QString& folder);
    void FormShow();
    void OpenListWindow(const QString& tileName);
    void OpenCommandWindow(const QString& tileName, int argument = 0);
    void BoardTileClick(const QString& tileName);
    bool HasSession() const;
    bool HasOpenSite() const;
    int ClientHeight() const;
    // Runs a handler as the program's message loop does: a failure is shown, never lost.
    void Guarded(const std::function<void()>& handler);

    HomeWindowFactory factory_;
    std::unique_ptr<PlaceholderSiteDialogs> placeholderDialogs_;
    std::unique_ptr<SiteLifeCycle> lifeCycle_;
    SiteArchiveActions* archives_ = nullptr;
    SupervisorActions* supervisor_ = nullptr;
    HelpViewer helpViewer_;
    QButtonGroup* navigationGroup_ = nullptr;
    std::vector<std::unique_ptr<Enabler>> enablers_;
    QHash<QString, QPointer<TfrmParentChild>> listWindows_;
    QPointer<QWidget> frmEvenements_;
    QPointer<QWidget> FormCentralisation_;
    QPointer<QWidget> Form_Cde_Centralisation_;

    QString dataFolder_;
    QString databaseFolder_;
    QString documentsFolder_;
    QString applicationDatabaseFile_;
    QString languageCode_;
    QString helpFile_;
    int helpContext_ = HelpHome;
    bool closing_ = false;
    bool noQuestion_ = false;
    bool shownOnce_ = false;
    // The application database's server did not answer at the connection: the outage attaches
    // it once it does.
    bool awaitingServer_ = false;
    // The window's style paints nothing (small screens): the event window sits further in.
    bool stylePaintsNothing_ = false;
};

// The one instance, the main window of the program.
extern TfrmAccueil* frmAccueil;

} // namespace tess
