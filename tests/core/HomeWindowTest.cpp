// The home window over a real application database: the first show and the default session,
// the title, the session tile, the tiles gated by rights, the site and operator popups, the
// navigation bar and help contexts, list windows, the close question and the two mends
// (operator 1 edited from another session, an operator deleting himself).
#include "common/LanguageSettings.h"
#include "common/PasswordCipher.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "tests/core/AlwaysOpenSites.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/DefaultRights.h"
#include "workstation/core/PlaceholderWindows.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteLifeCycle.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/TfrmMessages.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/core/WorkstationLockFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tess {
namespace {

// Opens every site it is asked for and remembers which database file is open.
class FakeSites : public test::AlwaysOpenSites {
public:
    int OpenSite(const QString& file) override {
        if (file == failing)
            return 0;
        openFile = file;
        return 1;
    }
    int CloseSite() override {
        openFile.clear();
        return 1;
    }
    QString openFile;
    QString failing; // a damaged file: never opens
};

// An edition window with a pending edit, as the home window sees it: an MDI child with `Tag` 11
// that writes into the open site database when it closes (here: notes which one is open), or
// stays open when the operator answers the save question with "stay".
class PendingEditStandIn : public QWidget {
public:
    PendingEditStandIn(QMdiArea* area, const FakeSites& sites) : sites_(sites) {
        TfrmParentChild::SetTagOf(this, TfrmParentChild::EditionWindowTag);
        QMdiSubWindow* frame = area->addSubWindow(this);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
    }
    bool stayOpen = false;
    QStringList* savedInto = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (stayOpen) {
            event->ignore();
            return;
        }
        if (savedInto)
            *savedInto << sites_.openFile;
        event->accept();
    }

private:
    const FakeSites& sites_;
};

// The operator editor as the home window sees it (its library sits above the core): a modal
// dialog with the name edit the home window reads after OK, for the operator id it was given.
class TestOperatorEditor : public QDialog {
public:
    TestOperatorEditor(QWidget* owner, qint32 id) : QDialog(owner), id_(id) {
        setWindowTitle(QStringLiteral("Edition de l'opérateur"));
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("edOperateur"));
    }
    qint32 OperatorId() const { return id_; }

private:
    qint32 id_;
};

// The home window with the dialogs of the later pieces answered by the test.
class TestHome : public TfrmAccueil {
public:
    using TfrmAccueil::TfrmAccueil;

    int loginDialogs = 0;
    qint32 selectedOperator = 0;
    QString typedName;
    int editorResult = QDialog::Rejected;
    QStringList modalTitles;
    // What the real editor does on OK: save the operator.
    std::function<void(qint32 id, const QString& name)> save;

protected:
    void ShowLoginDialog() override {
        ++loginDialogs;
        TfrmAccueil::ShowLoginDialog();
    }
    bool SelectOperator(int, qint32& id) override {
        id = selectedOperator;
        return id != 0;
    }
    int ExecModal(QDialog& dialog) override {
        modalTitles << dialog.windowTitle();
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edOperateur"))) {
            name->setText(typedName);
            if (editorResult == QDialog::Accepted && save)
                save(static_cast<TestOperatorEditor&>(dialog).OperatorId(), typedName);
        }
        return editorResult;
    }
};

class HomeWindowTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        home_.reset();
        ApplicationDatabaseTest::TearDown();
    }

    // Shows the window and lets its first-show message connect and open the session.
    void Show() {
        home_ = std::make_unique<TestHome>(*app_, sites_, sink_);
        home_->WindowFactory().Register(
            QStringLiteral("TdlgOperateurEdition"),
            [](QWidget* owner, Session*, int id) { return new TestOperatorEditor(owner, id); });
        // Opening a site starts the notification program: not from these tests.
        WorkspaceProcesses processes = WorkspaceProcesses::Defaults();
        processes.endNotificationProgram = [] {};
        processes.startNotificationProgram = [] {};
        home_->SetWorkspaceProcesses(processes);
        // The live event window lives above the core: a plain window in its place.
        home_->WindowFactory().Register("TfrmEvenements", [](QWidget* owner, Session*, int) {
            return new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint);
        });
        home_->show();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Sets an operator's password (enciphered as stored).
    void SetPassword(qint32 id, const QString& clear) {
        QString stored = clear;
        PasswordCipher().EncryptPassword(stored);
        Exec("update T_OPERATEURS_OPR set OPR_MDP=? where OPR_ID=?", {stored, id});
    }
    // A session of the operator, as the login dialog opens it.
    void LogIn(qint32 id) {
        home_->EndSession();
        app_->SetCurrentSession(std::make_unique<Session>(*app_, sites_));
        ASSERT_TRUE(app_->LoadOperator(id, app_->CurrentSession()->OperatorRecord()));
        home_->MajAccueil();
    }
    void OpenSite(const QString& name = QStringLiteral("Siege")) {
        AddSite(name, QStringLiteral("S123.FDB"));
        app_->CurrentSession()->OpenSite(name, QStringLiteral("S123.FDB"));
        home_->OpenSiteWorkspace(QLatin1Char('O'));
        home_->MajAccueil();
    }
    bool Shown(const QString& tile) const { return !home_->Tile(tile)->isHidden(); }
    bool Enabled(const QString& tile) const { return home_->Tile(tile)->isEnabled(); }
    void Pump() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    FakeSites sites_;
    std::unique_ptr<TestHome> home_;
};

TEST_F(HomeWindowTest, FirstShowOpensOperatorOnesSessionWithoutDialogWhenNoPasswordExists) {
    Show();
    ASSERT_NE(app_->CurrentSession(), nullptr);
    EXPECT_EQ(app_->CurrentSession()->OperatorRecord().Id, 1);
    EXPECT_EQ(home_->loginDialogs, 0);
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=79"), 1);
    EXPECT_FALSE(home_->home_session->isEnabled());
    EXPECT_EQ(home_->home_session->text(), MessageTable::Textes(0));
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Administrateur"));
    EXPECT_NE(frmMessages, nullptr);
    // No site: the navigation bar stays hidden and help is at the home context.
    EXPECT_TRUE(home_->panelNavigation->isHidden());
    EXPECT_EQ(home_->HelpContext(), TfrmAccueil::HelpHome);
}

TEST_F(HomeWindowTest, WithAPasswordTheLoginDialogIsAskedAndTheTitleAsksToIdentify) {
    Connect();
    SetPassword(1, QStringLiteral("secret"));
    Show();
    EXPECT_EQ(home_->loginDialogs, 1);
    EXPECT_EQ(app_->CurrentSession(), nullptr);
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Identifiez-vous"));
    EXPECT_TRUE(home_->home_session->isEnabled());
    EXPECT_EQ(home_->home_session->text(), QStringLiteral("OUVRIR UNE SESSION"));
    LogIn(1);
    EXPECT_EQ(home_->home_session->text(), QStringLiteral("FERMER LA SESSION"));
    // The session tile ends the session.
    home_->home_session->click();
    EXPECT_EQ(app_->CurrentSession(), nullptr);
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Identifiez-vous"));
}

TEST_F(HomeWindowTest, AFailedConnectionLeavesTheFormsTilesAndShowsWhy) {
    QFile::remove(tess::DataFolder() + "Tessaline.fdb");
    Show();
    ASSERT_FALSE(sink_.Texts().isEmpty());
    EXPECT_TRUE(sink_.Texts().first().startsWith(MessageTable::Textes(32)));
    EXPECT_EQ(app_->CurrentSession(), nullptr);
    EXPECT_FALSE(home_->home_sites->isEnabled());
    EXPECT_FALSE(home_->home_session->isEnabled());
    EXPECT_FALSE(home_->home_operators->isEnabled());
    EXPECT_TRUE(home_->home_settings->isEnabled());
    EXPECT_TRUE(home_->home_help->isEnabled());
}

// A refused lock folder: every embedded attachment fails with an engine error that names only
// the path standing for the folder. The message and the home window give the refusal and its
// remedy instead, in the program's language, for an operator who sees no standard error.
TEST_F(HomeWindowTest, ARefusedLockFolderIsToldWithItsRemedyInTheWindow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("firebird-lock");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Every account may write it: refused to root, with the remedy.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    FirebirdEnvironment::Account root;
    root.uid = 0;
    const struct {
        const char* code;
        const char* remedy;
        const char* engine;
    } languages[] = {
        {"FR", "passez par le serveur Firebird (install/install-service-account.sh)",
         "Erreur de base"},
        {"ESP", "pase por el servidor Firebird (install/install-service-account.sh)",
         "Error de base"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        Registry::WriteValue(Registry::Root::User, LanguageSettings::RegistryKey,
                             QString::fromLatin1(ProgramPath), QString::fromLatin1(language.code));
        // Worded when the program checks its folder, in the language it runs in by then.
        QString refusal;
        app_->SetLockRefusalSource([&] {
            refusal = FirebirdEnvironment::RefusalText(
                folder, FirebirdEnvironment::CheckLockFolder(folder, root));
            return refusal;
        });
        // The attachment fails, as it does through the path that stands for a refused folder.
        QFile::remove(tess::DataFolder() + "Tessaline.fdb");
        sink_.Clear();
        Show();
        ASSERT_TRUE(refusal.contains(QString::fromUtf8(language.remedy))) << refusal.toStdString();
        ASSERT_EQ(sink_.Texts().size(), 1);
        const QString shown = sink_.Texts().first();
        EXPECT_EQ(shown, MessageTable::Textes(32) + "\n\n" + refusal);
        EXPECT_FALSE(shown.contains("/dev/null"));
        EXPECT_FALSE(shown.contains(QString::fromLatin1(language.engine)));
        // The home window keeps saying it.
        EXPECT_TRUE(home_->LabelConnectionState->isVisible());
        EXPECT_EQ(home_->LabelConnectionState->text(), MessageTable::Textes(32) + "\n\n" + refusal);
        EXPECT_FALSE(home_->home_sites->isEnabled());
        home_.reset();
    }
    EXPECT_NE(MessageTable::Textes(32, 0), MessageTable::Textes(32, 1000));
}

// A data folder the program cannot write its settings into: the same window, the folder, why
// and what to do, in the program's language.
TEST_F(HomeWindowTest, ARefusedDataFolderIsToldWithItsRemedyInTheWindow) {
    const QString folder = tess::DataFolder();
    const QString kept = QDir::cleanPath(folder) + ".kept";
    ASSERT_TRUE(QDir().rename(QDir::cleanPath(folder), kept));
    // A file where the folder should be: refused to every account, root included.
    {
        QFile file(QDir::cleanPath(folder));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Show();
    ASSERT_EQ(sink_.Texts().size(), 1);
    const QString shown = sink_.Texts().first();
    // The program's own sentence first, then the system's reason on a line of its own.
    EXPECT_TRUE(shown.startsWith(MessageTable::Textes(32) +
                                 "\n\nDossier de données refusé : " + folder +
                                 " ; lancez le programme sous un compte qui peut y écrire, un "
                                 "compte du groupe tessaline une fois le service installé\n"))
        << shown.toStdString();
    const QString reason = shown.section('\n', -1);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(folder)) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Erreur de base"));
    EXPECT_TRUE(home_->LabelConnectionState->isVisible());
    EXPECT_EQ(home_->LabelConnectionState->text(), shown);
    EXPECT_EQ(app_->CurrentSession(), nullptr);
    home_.reset();
    QFile::remove(QDir::cleanPath(folder));
    ASSERT_TRUE(QDir().rename(kept, QDir::cleanPath(folder)));
}

// Any other failure keeps the engine's code and text, worded in the program's language.
TEST_F(HomeWindowTest, AnotherFailureKeepsTheEnginesErrorInTheProgramsLanguage) {
    QFile::remove(tess::DataFolder() + "Tessaline.fdb");
    Registry::WriteValue(Registry::Root::User, LanguageSettings::RegistryKey,
                         QString::fromLatin1(ProgramPath), QStringLiteral("ESP"));
    app_->SetLockRefusalSource([] { return QString(); });
    Show();
    ASSERT_EQ(sink_.Texts().size(), 1);
    EXPECT_TRUE(
        sink_.Texts().first().startsWith(MessageTable::Textes(32) + "\n\nError de base de datos "))
        << sink_.Texts().first().toStdString();
    EXPECT_EQ(home_->LabelConnectionState->text(), MessageTable::Textes(32));
}

TEST_F(HomeWindowTest, TitleIsTheOperatorThenTheSiteOrTheProgramNameForAnEmptyName) {
    Show();
    OpenSite(QStringLiteral("Entrepot nord"));
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Administrateur - Entrepot nord"));
    app_->CurrentSession()->OperatorRecord().Name.clear();
    home_->MajTitre();
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("TESSALINE - Entrepot nord"));
}

// The board tiles follow the built-in rights of each type; operator 1 gets every tile.
class HomeRightsTest : public HomeWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(HomeRightsTest, BoardTilesAreEnabledExactlyByTheConsultRightOfTheirKey) {
    const int type = GetParam();
    Show();
    qint32 id = 1;
    if (type != 0) {
        id = 20 + type;
        AddOperator(id, QStringLiteral("Op%1").arg(type), type);
        LogIn(id);
    }
    // Without a site the boards cannot be reached at all.
    EXPECT_TRUE(home_->panelNavigation->isHidden());
    OpenSite();
    EXPECT_FALSE(home_->panelNavigation->isHidden());
    const RightsMap rights = GetDefaultRights(type);
    for (const QString& tile : TfrmAccueil::GatedTiles) {
        const auto found = rights.find(tile);
        const bool expected = type == 0 || (found != rights.end() && (found->second & 1));
        EXPECT_EQ(Enabled(tile), expected) << "type " << type << ", " << tile.toStdString();
    }
    EXPECT_EQ(Enabled("command_personsPresent"), Enabled("command_APBAreas"));
}

INSTANTIATE_TEST_SUITE_P(DefaultTypes, HomeRightsTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) {
                             return info.param == 0 ? std::string("Operator1")
                                                    : "Type" + std::to_string(info.param);
                         });

TEST_F(HomeWindowTest, PersonsPresentFollowsTheAntiPassbackCommandNotItsOwnKey) {
    Show();
    AddOperator(30, QStringLiteral("Perso"), 4);
    Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (?, ?, ?)",
         {30, QStringLiteral("command_APBAreas"), 1});
    LogIn(30);
    OpenSite();
    EXPECT_TRUE(Enabled("command_APBAreas"));
    EXPECT_TRUE(Enabled("command_personsPresent"));
    EXPECT_FALSE(Enabled("command_users"));
}

TEST_F(HomeWindowTest, SitePopupFollowsTheSiteStateAndTheSitesRights) {
    Show();
    // Operator 1 without any site: only "Ajouter" and "Importer".
    home_->UpdateSitesTile();
    EXPECT_TRUE(Shown("tileSiteNouveau"));
    EXPECT_FALSE(Shown("tileSiteOuvrir"));
    EXPECT_TRUE(Shown("tileSiteImporter"));
    EXPECT_FALSE(Shown("tileSiteFermer"));
    EXPECT_TRUE(home_->home_sites->isEnabled());

    // A custom operator who may only consult: "Ouvrir" once a site is listed, no "Ajouter".
    AddOperator(31, QStringLiteral("Lecteur"), 4);
    Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (?, ?, ?)",
         {31, QStringLiteral("home_sites"), 1});
    LogIn(31);
    EXPECT_TRUE(Shown("tileSiteNouveau")) << "the first site can always be created";
    AddSite(QStringLiteral("Annexe"), QStringLiteral("S77.FDB"));
    home_->UpdateSitesTile();
    EXPECT_TRUE(Shown("tileSiteOuvrir"));
    EXPECT_FALSE(Shown("tileSiteNouveau"));
    EXPECT_FALSE(Shown("tileSiteImporter"));

    // A site open: "Fermer" only, the rest by the rights.
    OpenSite();
    EXPECT_TRUE(Shown("tileSiteFermer"));
    EXPECT_FALSE(Shown("tileSiteModifier"));
    EXPECT_FALSE(Shown("tileSiteSupprimer"));
    EXPECT_FALSE(Shown("tileSiteExporter"));
    EXPECT_FALSE(Shown("tileSiteOuvrir"));
    // A flow panel is as high as its visible tiles.
    const int tile = home_->Tile("tileSiteFermer")->height();
    EXPECT_EQ(home_->panelSites->height(), tile + 1);
}

TEST_F(HomeWindowTest, LinkedSiteKeepsTheSitesTileDisabled) {
    Show();
    const qint32 site = AddSite(QStringLiteral("Impose"), QStringLiteral("S9.FDB"));
    AddOperator(32, QStringLiteral("Lie"), 1, site);
    LogIn(32);
    app_->CurrentSession()->CheckAndConnectLinkedSite();
    home_->MajAccueil();
    ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    EXPECT_FALSE(home_->home_sites->isEnabled());
}

TEST_F(HomeWindowTest, OperatorAddIsOfferedOnlyWhileFewerThanTwoOperatorsHaveAPassword) {
    Show();
    AddOperator(33, QStringLiteral("Chef"), 4);
    Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (?, ?, ?)",
         {33, QStringLiteral("home_operators"), 1 | 4});
    SetPassword(33, QStringLiteral("a"));
    LogIn(33);
    EXPECT_TRUE(home_->home_operators->isEnabled());
    EXPECT_TRUE(Shown("operators_add"));
    EXPECT_FALSE(Shown("operators_modify"));
    EXPECT_FALSE(Shown("operators_delete"));
    // Preferences follow the operators tile.
    EXPECT_TRUE(home_->home_settings->isEnabled());
    SetPassword(1, QStringLiteral("b"));
    home_->UpdateOperatorsTile();
    EXPECT_FALSE(Shown("operators_add"));
}

TEST_F(HomeWindowTest, BoardsSetTheirTitleAndHelpContextAndTheEventWindowHasItsTab) {
    Show();
    OpenSite();
    EXPECT_EQ(home_->HelpContext(), TfrmAccueil::HelpHomeWithNavigation);
    ASSERT_NE(home_->LiveEventWindow(), nullptr);
    struct Case {
        QToolButton* tab;
        QWidget* board;
        const char* title;
        int context;
    };
    const Case cases[] = {
        {home_->nav_exploitation, home_->panelCentrageCommandes, "Exploitation", 6000},
        {home_->nav_siteSettings, home_->panelCentrageParametrage, "Paramétrage", 7000},
        {home_->nav_siteConnectionSettings, home_->panelCentrageConnexion, "Maintenance", 9000},
        {home_->nav_home, home_->panelCentrage, "Accueil", 3000},
    };
    for (const Case& c : cases) {
        c.tab->click();
        EXPECT_FALSE(c.board->isHidden()) << c.title;
        for (QWidget* other : {home_->panelCentrage, home_->panelCentrageCommandes,
                               home_->panelCentrageParametrage, home_->panelCentrageConnexion})
            if (other != c.board)
                EXPECT_TRUE(other->isHidden()) << c.title;
        EXPECT_EQ(home_->LabelChoix->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(home_->HelpContext(), c.context);
        EXPECT_TRUE(home_->LiveEventWindow()->isHidden());
    }
    home_->nav_events->click();
    EXPECT_FALSE(home_->LiveEventWindow()->isHidden());
    EXPECT_TRUE(home_->panelCentrage->isHidden());
    EXPECT_FALSE(home_->nav_supervision->isEnabled());
    EXPECT_FALSE(home_->nav_video->isEnabled());
}

TEST_F(HomeWindowTest, ListWindowsHideTheNavigationAndGiveItBackWhenClosed) {
    Show();
    OpenSite();
    home_->nav_siteSettings->click();
    home_->Tile("settings_users")->click();
    Pump();
    TfrmParentChild* list = home_->ListWindow("settings_users");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Paramétrage utilisateurs"));
    EXPECT_EQ(list->Tag(), TfrmParentChild::ListWindowTag);
    EXPECT_TRUE(home_->panelNavigation->isHidden());
    EXPECT_TRUE(home_->PanelFond->isHidden());
    list->CloseWindow();
    Pump();
    EXPECT_FALSE(home_->panelNavigation->isHidden());
    EXPECT_FALSE(home_->PanelFond->isHidden());
}

// A list opened from the equipment window, as the output and lift group lists behave towards the
// home window: its name, `Tag` 1 while open and 0 from the start of its close.
class EquipmentGroupListStandIn : public TfrmParentChild {
public:
    EquipmentGroupListStandIn(QWidget* owner, const QString& name) : TfrmParentChild(owner) {
        setObjectName(name);
        SetTag(1);
    }

protected:
    void FormClose(CloseAction& action) override {
        SetTag(0);
        TfrmParentChild::FormClose(action);
    }
};

TEST_F(HomeWindowTest, ClosingAnOutputOrLiftGroupListReopensTheEquipmentWindow) {
    Show();
    OpenSite();
    for (const bool lift : {false, true}) {
        TfrmParentChild* group =
            new EquipmentGroupListStandIn(home_.get(), lift ? QStringLiteral("frmGroupeAscenseurs")
                                                            : QStringLiteral("frmGroupeSorties"));
        group->SubWindow()->show();
        Pump();
        EXPECT_EQ(group->Tag(), 1);
        group->CloseWindow();
        Pump();
        TfrmParentChild* equipment = home_->ListWindow("connection_equipment");
        ASSERT_NE(equipment, nullptr) << lift;
        EXPECT_EQ(equipment->windowTitle(), QStringLiteral("Equipements"));
        EXPECT_TRUE(home_->panelNavigation->isHidden());
        equipment->CloseWindow();
        Pump();
        EXPECT_FALSE(home_->panelNavigation->isHidden()) << "a plain list gives it back";
    }
}

TEST_F(HomeWindowTest, CloseAsksUnlessWindowsEndsTheSession) {
    Show();
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::No);
    EXPECT_FALSE(home_->close());
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(29)});
    EXPECT_FALSE(home_->IsClosing());
    sink_.ScriptAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(home_->close());
    EXPECT_TRUE(home_->IsClosing());

    home_->show();
    sink_.Clear();
    home_->QueryEndSession();
    EXPECT_TRUE(home_->close());
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(HomeWindowTest, F1AnywhereOpensTheHelpAtTheHomeContextOrSaysTheFileIsMissing) {
    Show();
    OpenSite();
    home_->nav_siteSettings->click();
    QWidget other;
    other.show();
    sink_.Clear();
    QTest::keyClick(&other, Qt::Key_F1);
    ASSERT_EQ(sink_.Texts().size(), 1);
    EXPECT_TRUE(sink_.Texts().first().startsWith(MessageTable::Textes(33)));

    QFile help(home_->HelpFile());
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    QList<int> contexts;
    home_->SetHelpViewer([&](const QString&, int context) {
        contexts << context;
        return true;
    });
    QTest::keyClick(&other, Qt::Key_F1);
    home_->tileAideManuelClick();
    EXPECT_EQ(contexts, (QList<int>{TfrmAccueil::HelpSettings, TfrmAccueil::HelpManual}));
    EXPECT_TRUE(home_->HelpFile().endsWith("Tessaline_FR.chm"));
}

TEST_F(HomeWindowTest, EditingOperatorOneRenamesOnlyTheAdministratorsOwnSession) {
    Show();
    home_->selectedOperator = 1;
    home_->editorResult = QDialog::Accepted;
    home_->typedName = QStringLiteral("Chef de site");
    home_->save = [this](qint32 id, const QString& name) {
        Exec("update T_OPERATEURS_OPR set OPR_NOM=? where OPR_ID=?", {name, id});
    };

    // A custom-rights operator who may administer operators and nothing else.
    AddOperator(34, QStringLiteral("Adjoint"), 4);
    Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (?, ?, ?)",
         {34, QStringLiteral("home_operators"), 31});
    LogIn(34);
    OpenSite();
    home_->operators_modifyClick();
    EXPECT_EQ(home_->modalTitles, QStringList{QStringLiteral("Edition de l'opérateur")});
    EXPECT_EQ(app_->CurrentSession()->OperatorRecord().Name, QStringLiteral("Adjoint"));
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Adjoint - Siege"));
    // He did not become an administrator by editing one.
    for (const QString& tile : TfrmAccueil::GatedTiles)
        EXPECT_FALSE(Enabled(tile)) << tile.toStdString();
    home_->CloseSite();

    LogIn(1);
    home_->operators_modifyClick();
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Chef de site"));
}

TEST_F(HomeWindowTest, AnOperatorDeletingHimselfEndsTheSessionThroughTheSiteClose) {
    Show();
    AddOperator(35, QStringLiteral("Partant"), 1);
    Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (?, ?, ?)",
         {35, QStringLiteral("home_operators"), 31});
    LogIn(35);
    OpenSite();
    home_->nav_siteSettings->click();
    QPointer<QWidget> events = home_->LiveEventWindow();
    ASSERT_FALSE(events.isNull());
    home_->selectedOperator = 35;

    // Refused: he keeps his session.
    sink_.ScriptAnswer(MessageAnswer::No);
    home_->operators_deleteClick();
    ASSERT_NE(app_->CurrentSession(), nullptr);

    sink_.ScriptAnswer(MessageAnswer::Yes);
    home_->operators_deleteClick();
    EXPECT_EQ(app_->CurrentSession(), nullptr);
    EXPECT_TRUE(events.isNull()) << "the live event window goes with the site";
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=76"), 1);
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=35"), 0);
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Identifiez-vous"));
    EXPECT_TRUE(home_->panelNavigation->isHidden());
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// Closing, switching or ending the session closes the edition windows while their own site is
// still open: a save answered at their close never goes into the next site or a closed one.
TEST_F(HomeWindowTest, EditionWindowsCloseIntoTheirOwnSiteBeforeTheSiteCloses) {
    const std::vector<std::pair<const char*, std::function<void(TestHome&)>>> actions = {
        {"switch", [](TestHome& home) { home.LifeCycle().OpenSelectedSite("Annexe", "B.FDB"); }},
        {"close", [](TestHome& home) { home.tileSiteFermerClick(); }},
        {"end of session", [](TestHome& home) { home.home_sessionClick(); }},
    };
    Show();
    AddSite(QStringLiteral("Annexe"), QStringLiteral("B.FDB"));
    for (const auto& [label, action] : actions) {
        if (!app_->CurrentSession())
            home_->OuvrirSession();
        app_->CurrentSession()->OpenSite(QStringLiteral("Siege"), QStringLiteral("A.FDB"));
        home_->OpenSiteWorkspace(QLatin1Char('O'));
        QStringList savedInto;
        auto* edit = new PendingEditStandIn(home_->MdiArea(), sites_);
        edit->savedInto = &savedInto;
        action(*home_);
        Pump();
        EXPECT_EQ(savedInto, QStringList{QStringLiteral("A.FDB")}) << label;
    }
}

// A site that fails to open leaves the boards closed, as when no site is open: the board that
// was shown goes with the navigation bar, and the home board is back.
TEST_F(HomeWindowTest, ASiteThatFailsToOpenLeavesTheBoardsClosed) {
    Show();
    OpenSite();
    home_->nav_exploitation->click();
    Pump();
    ASSERT_FALSE(home_->panelCentrageCommandes->isHidden());
    AddSite(QStringLiteral("Abime"), QStringLiteral("BAD.FDB"));
    sites_.failing = QStringLiteral("BAD.FDB");
    home_->LifeCycle().OpenSelectedSite(QStringLiteral("Abime"), QStringLiteral("BAD.FDB"));
    Pump();
    EXPECT_EQ(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    EXPECT_FALSE(sink_.Messages().empty());
    EXPECT_TRUE(home_->panelNavigation->isHidden());
    EXPECT_TRUE(home_->panelCentrageCommandes->isHidden());
    EXPECT_FALSE(home_->panelCentrage->isHidden());
}

// An edition window kept open at its save question keeps its site open: no switch, no close.
TEST_F(HomeWindowTest, AnEditionWindowKeptOpenKeepsItsSiteOpen) {
    Show();
    AddSite(QStringLiteral("Annexe"), QStringLiteral("B.FDB"));
    app_->CurrentSession()->OpenSite(QStringLiteral("Siege"), QStringLiteral("A.FDB"));
    home_->OpenSiteWorkspace(QLatin1Char('O'));
    auto* edit = new PendingEditStandIn(home_->MdiArea(), sites_);
    edit->stayOpen = true;

    home_->LifeCycle().OpenSelectedSite(QStringLiteral("Annexe"), QStringLiteral("B.FDB"));
    Pump();
    EXPECT_EQ(sites_.openFile, QStringLiteral("A.FDB"));
    ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    EXPECT_EQ(app_->CurrentSession()->GetSiteDefinition()->GetPath(), QStringLiteral("A.FDB"));

    home_->tileSiteFermerClick();
    Pump();
    EXPECT_EQ(sites_.openFile, QStringLiteral("A.FDB"));
    EXPECT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);

    edit->stayOpen = false;
    home_->tileSiteFermerClick();
    Pump();
    EXPECT_TRUE(sites_.openFile.isEmpty());
    EXPECT_EQ(app_->CurrentSession()->GetSiteDefinition(), nullptr);
}

// Quitting asks the pending edits first: an edition window kept open keeps the program open, the
// others close (with their own save question) before the window goes.
TEST_F(HomeWindowTest, QuittingClosesTheEditionWindowsFirstOrStaysWhenOneIsKept) {
    Show();
    app_->CurrentSession()->OpenSite(QStringLiteral("Siege"), QStringLiteral("A.FDB"));
    home_->OpenSiteWorkspace(QLatin1Char('O'));
    QStringList savedInto;
    auto* edit = new PendingEditStandIn(home_->MdiArea(), sites_);
    edit->stayOpen = true;
    edit->savedInto = &savedInto;
    sink_.ScriptAnswer(MessageAnswer::Yes);
    EXPECT_FALSE(home_->close());
    EXPECT_FALSE(home_->IsClosing());

    edit->stayOpen = false;
    sink_.ScriptAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(home_->close());
    EXPECT_EQ(savedInto, QStringList{QStringLiteral("A.FDB")});
}

// The lock folder lost under the connected home window: the operator is told in his language,
// the session ends without a journal row, the session tile stays offered, and it attaches again
// once the folder passes the checks.
TEST_F(HomeWindowTest, ALockFolderLostIsToldTheSessionEndsAndTheSessionTileAttachesAgain) {
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    const auto makeFolder = [&folder] {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    for (const QString language : {QStringLiteral("FR"), QStringLiteral("ESP")}) {
        SCOPED_TRACE(language.toStdString());
        TearDown();
        SetUp();
        Registry::WriteValue(Registry::Root::User, LanguageSettings::RegistryKey,
                             QString::fromLatin1(ProgramPath), language);
        Show();
        ASSERT_NE(app_->CurrentSession(), nullptr);
        OpenSite();
        sink_.Clear();

        QDir(folder).removeRecursively();
        EXPECT_TRUE(WorkstationLockFolder::Instance().CheckLost());
        const int offset = language == QLatin1String("ESP") ? 1000 : 0;
        EXPECT_EQ(sink_.Texts(), QStringList{StringResources::Localised(296, offset) + folder});
        EXPECT_FALSE(app_->IsConnected());
        EXPECT_EQ(app_->CurrentSession(), nullptr);
        EXPECT_TRUE(sites_.openFile.isEmpty());
        EXPECT_TRUE(home_->home_session->isEnabled());
        EXPECT_FALSE(home_->home_sites->isEnabled());
        EXPECT_FALSE(home_->home_operators->isEnabled());

        makeFolder();
        home_->home_sessionClick();
        ASSERT_TRUE(app_->IsConnected());
        ASSERT_NE(app_->CurrentSession(), nullptr);
        // Opened twice, closed never: the end of the first session was not written.
        const auto journal = [this, offset](int action) {
            return Count(QStringLiteral("select count(*) from JOURNAL where ACTION_ID=%1")
                             .arg(offset + action));
        };
        EXPECT_EQ(journal(Session::ActionSessionOpened), 2);
        EXPECT_EQ(journal(Session::ActionSessionClosed), 0);
    }
}

} // namespace
} // namespace tess
