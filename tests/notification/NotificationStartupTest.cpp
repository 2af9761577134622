// The start of the notification window: its settings and the site's controllers read once, each
// failure shown as one error balloon after which the service is never contacted.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/Registry.h"
#include "common/texts/TextLanguage.h"
#include "notification/NotificationTexts.h"
#include "notification/ServiceLogWindow.h"
#include "tests/notification/NotificationFixture.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace tess::test {
namespace {

// Common ground of the start-up tests: each builds a site or an ini file through the base fixture,
// calls Start(), then reads the recorded tray calls and the window's widgets. StartupFailureTest
// derives from it to run one body over several broken set-ups.
class NotificationStartupTest : public NotificationFixture {
protected:
    void TearDown() override {
        // The registry case leaves a folder in place of the machine root.
        const QString machine = Registry::RootFile(Registry::Root::Machine);
        // In the other cases the root is a plain file or absent and is left alone. A folder needs
        // the recursive removal, since removing a file does not work on it.
        if (QFileInfo(machine).isDir())
            QDir(machine).removeRecursively();
    }

    // Every visible text of the window and every balloon, to look for a secret in.
    QString EverythingShown() const {
        // Reads window_, so it may only be called after Start(). Tool tips and tray tips are
        // included with the label texts, and each text is set apart by a newline so that two
        // neighbours cannot join into a false match.
        QString all = tray_.Balloons().join('\n');
        for (const QLabel* label : window_->findChildren<QLabel*>())
            all += '\n' + label->text() + '\n' + label->toolTip();
        for (const RecordingTray::Call& call : tray_.calls)
            all += '\n' + call.tip;
        return all;
    }
};

// The ini names the folder of a real site but no database file, so the settings themselves are the
// only fault. The start must stop there, before any database is opened.
TEST_F(NotificationStartupTest, AnEmptyDatabaseSiteGivesOneBalloonAndNoConnection) {
    CreateSite();
    WriteIni(site_.Location(), QString());
    TFormAccueil& window = Start();

    // Asserted rather than expected, because the lines below index calls 0 to 2: the icon added,
    // then its image and tip, then the error balloon.
    ASSERT_EQ(tray_.calls.size(), 3);
    EXPECT_EQ(tray_.calls[0].action, "add");
    // Icon and tip first, without a balloon: the icon exists before any error is shown.
    EXPECT_EQ(tray_.calls[1].kind, NotificationTray::BalloonNone);
    EXPECT_EQ(tray_.calls[1].tip, "Tessaline, serveur centralisation arrêté.");
    // Equal cache keys mean the same image data, so the neutral icon is recognised without
    // comparing pixels.
    EXPECT_EQ(tray_.calls[1].icon, window.ImageList1[0].cacheKey());
    EXPECT_EQ(tray_.calls[2].kind, NotificationTray::BalloonError);
    EXPECT_EQ(tray_.calls[2].title, "Tessaline, centralisation événements");
    EXPECT_EQ(tray_.Balloons(), QStringList({"Erreur paramètres Tessaline.ini"}));

    // Lets the event loop run, so that a poll started by a timer would have the time to connect.
    // Checked at once, the zero below would prove nothing.
    QTest::qWait(200);
    EXPECT_EQ(standIn_.Connections(), 0);
    EXPECT_EQ(tray_.calls.size(), 3);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.GetIconState(), TFormAccueil::IconNeutral);
    EXPECT_FALSE(window.Startup().IsDatabaseOpen());
}

TEST_F(NotificationStartupTest, ASpanishProgramTipsAndWarnsInSpanish) {
    // The language the program's set-up reads at its start.
    TextLanguage::SetCode("ESP");
    // The language is set for the whole process, and the other tests expect French texts. A
    // destructor puts it back even when an ASSERT leaves the test early.
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetCode("FR"); }
    } backToFrench;
    CreateSite();
    WriteIni(site_.Location(), QString());
    Start();
    ASSERT_EQ(tray_.calls.size(), 3);
    EXPECT_EQ(tray_.calls[1].tip,
              QString::fromUtf8("Tessaline, servidor de centralización detenido."));
    EXPECT_EQ(tray_.calls[2].title, QString::fromUtf8("Tessaline, centralización de eventos"));
    EXPECT_EQ(tray_.Balloons(),
              QStringList({QString::fromUtf8("Error en los parámetros de Tessaline.ini")}));
}

// Declared ahead because the table's functions take the fixture by reference before its class is
// complete.
class StartupFailureTest;

// Each failure of the start, the text its balloon begins with.
struct FailureCase {
    // Becomes the end of the generated test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    // Breaks one thing in the fixture given to it, and runs before Start(). Taking the fixture as
    // an argument lets one static table serve a new test object in each run.
    std::function<void(StartupFailureTest&)> arrange;
    // Only the beginning is compared: what follows may be a reason given by the system or the
    // database engine, which is not fixed here.
    QString balloonStart;
};

// The parameter is an index into Cases(), not the case itself. Cases() is public for the name
// generator outside the class, while the functions in the table, being written inside a member,
// can reach the protected fields.
class StartupFailureTest : public NotificationStartupTest,
                           public ::testing::WithParamInterface<int> {
public:
    static const std::vector<FailureCase>& Cases();

protected:
    // Set by the Centrales case alone. The fixture owns it so that the database outlives the
    // arranging function and is still there when the window starts.
    std::unique_ptr<TempFirebirdDatabase> bare_;
    // Set while arranging and read by the test body, which then hands Start() a decipher that
    // refuses.
    bool failDecipher_ = false;
};

const std::vector<FailureCase>& StartupFailureTest::Cases() {
    // Built once, at the first call, which the name generator makes before the tests run. The
    // Registry text therefore holds the machine root's path of that moment, and the path must stay
    // the same for the whole run.
    static const std::vector<FailureCase> cases = {
        {"Registry",
         [](StartupFailureTest& t) {
             t.CreateSite();
             const QString machine = Registry::RootFile(Registry::Root::Machine);
             // The file has to go first, as mkpath cannot make a folder where a file stands. A
             // folder under that name cannot be read as a file whatever the account, whereas
             // permission bits would not stop root.
             QFile::remove(machine);
             QDir().mkpath(machine);
         },
         QStringLiteral("Erreur lecture identifications BD ") +
             Registry::RootFile(Registry::Root::Machine) + " : "},
        {"Password",
         [](StartupFailureTest& t) {
             t.CreateSite();
             t.failDecipher_ = true;
         },
         QStringLiteral("Erreur lors du décryptage du mot de passe BD clé refusée")},
        {"IniFile",
         [](StartupFailureTest& t) {
             t.CreateSite();
             // Same method as for the registry: a folder takes the place of the ini file, so the
             // file exists by name but cannot be read.
             const QString ini = TessalineIniPath(t.data_.path());
             QFile::remove(ini);
             QDir().mkpath(ini);
         },
         QStringLiteral("Erreur fichier Tessaline.ini")},
        {"Open",
         [](StartupFailureTest& t) { t.WriteIni(t.data_.path(), QStringLiteral("S404.FDB")); },
         QStringLiteral("Erreur ouverture BD site")},
        {"Centrales",
         [](StartupFailureTest& t) {
             // A database whose CONNEXION reads and whose CENTRALES does not exist.
             t.bare_ = std::make_unique<TempFirebirdDatabase>();
             ASSERT_TRUE(t.bare_->IsCreated()) << t.bare_->Error().toStdString();
             // The ten letters make the CONNEXION row complete, so that the missing CENTRALES
             // table is the only fault left to report.
             ASSERT_TRUE(t.bare_->Execute(
                 {"CREATE TABLE CONNEXION (MONIT_CENT VARCHAR(10), MONIT_PORT VARCHAR(10), "
                  "MONIT_SERV VARCHAR(1))",
                  "INSERT INTO CONNEXION (MONIT_CENT) VALUES ('OOOOOOOOOO')"}))
                 << t.bare_->Error().toStdString();
             t.WriteIni(t.bare_->Folder(), QStringLiteral("TEST.FDB"));
         },
         QStringLiteral("BD erreur Centrales")},
        {"MonitoredNineLetters",
         [](StartupFailureTest& t) {
             t.CreateSite();
             // Ten controllers against nine letters: the tenth has none.
             // NineMonitoredLettersTickWhatTheyHold looks at what is ticked in such a case.
             t.AddControllers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
             t.Exec("INSERT INTO CONNEXION (MONIT_CENT) VALUES ('OOOOOOOOO')");
         },
         QStringLiteral("BD erreur Connexion")},
    };
    return cases;
}

TEST_P(StartupFailureTest, ShowsItsTextInOneBalloonAndNeverContactsTheService) {
    const FailureCase& failure = Cases().at(GetParam());
    failure.arrange(*this);
    // An ASSERT failing inside arrange returns from that function only. Without this check the
    // test would go on with a set-up half made.
    if (HasFatalFailure())
        return;
    NotificationStartup::Decipher decipher;
    // The reason set here must come out in the balloon: the Password case expects its text to end
    // with "clé refusée".
    if (failDecipher_)
        decipher = [](QString&, QString& reason) {
            reason = QStringLiteral("clé refusée");
            return false;
        };
    TFormAccueil& window = Start(20, decipher);

    // Exactly one: the steps after the failed one must not add errors of their own. The texts are
    // joined in the message to show which ones came.
    ASSERT_EQ(tray_.Balloons().size(), 1) << tray_.Balloons().join(" | ").toStdString();
    EXPECT_TRUE(tray_.Balloons().first().startsWith(failure.balloonStart))
        << tray_.Balloons().first().toStdString();
    QTest::qWait(150);
    EXPECT_EQ(standIn_.Connections(), 0);
    EXPECT_EQ(tray_.Balloons().size(), 1);
    EXPECT_EQ(window.Label_Etat_Centralisation->text(),
              "Tessaline, serveur centralisation arrêté.");
    EXPECT_FALSE(window.Startup().IsDatabaseOpen());
    // Error texts may carry details of the connection, so the password is looked for in the
    // labels, tool tips, balloons and tray tips.
    EXPECT_FALSE(EverythingShown().contains(TempSiteDatabase::Password));
}

// The end of Range is excluded: 0 to 5, for the six cases. A case added to the table is not run
// until this end is raised, and an end too high makes at() throw.
INSTANTIATE_TEST_SUITE_P(Failures, StartupFailureTest, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(StartupFailureTest::Cases().at(info.param).name);
                         });

// The lock folder lost under the start-up's attachment: the next read closes it and fails, one
// line in the log names the folder, and the database opens again only through a folder that
// passes the checks.
TEST_F(NotificationStartupTest, AReadAfterTheLockFolderWasLostClosesTheDatabase) {
    CreateSite();
    AddControllers({1, 2});
    // Cleaned so that the path can be found as plain text in the log's lines.
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    const QString log = QDir(data_.path()).filePath("Tessaline.log");
    // Counts the log's lines that contain the folder's path, and gives 0 while there is no log.
    // The counts below are totals since the start of the test, not new lines since the last call.
    const auto linesNaming = [&log, &folder] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split("\r\n").filter(folder).size()
                   : 0;
    };
    // Used directly, without a window, to call the steps one by one. Their order matters: the
    // opening needs the account, the password and the path that the first three steps obtain.
    NotificationStartup startup(data_.path());
    startup.ReadDatabaseRegistry();
    startup.DecryptDatabasePassword();
    ASSERT_TRUE(startup.ReadIniSettings());
    ASSERT_TRUE(startup.OpenDatabase());
    ASSERT_TRUE(startup.ReadControllerLabels());

    QDir(folder).removeRecursively();
    // The same read succeeded just above, so its failure comes from the lost folder alone. It must
    // also close the connection, not merely report the error.
    EXPECT_FALSE(startup.ReadControllerLabels());
    EXPECT_FALSE(startup.IsDatabaseOpen());
    EXPECT_EQ(linesNaming(), 1);
    // The test's own connections (the fixture's) were attached through the folder lost as well:
    // closed, as the program closes its own, so that no lock table of that folder stays held.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::database(name, false).close();

    // Unfit: refused; made fit (by this account, as the engine may remake it for another): read.
    QDir(folder).removeRecursively();
    // The folder is made anew by the test so that its owner and permissions are known.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Mode 0703: other accounts may write in the folder, which is what makes it unfit. The refusal
    // adds the second line to the log; then 0700 removes the fault and nothing else changes.
    ASSERT_TRUE(QFile::setPermissions(folder, owner | QFile::WriteOther | QFile::ExeOther));
    EXPECT_FALSE(startup.OpenDatabase());
    EXPECT_EQ(linesNaming(), 2);
    ASSERT_TRUE(QFile::setPermissions(folder, owner));
    // The same object opens again with the settings it read before, so the registry and ini steps
    // are not repeated.
    ASSERT_TRUE(startup.OpenDatabase());
    EXPECT_TRUE(startup.ReadControllerLabels());
    EXPECT_TRUE(startup.IsPresent(2));
}

TEST_F(NotificationStartupTest, NineMonitoredLettersTickWhatTheyHold) {
    CreateSite();
    AddControllers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Nine letters, one short: 1 to 8 are O and ticked, the ninth is N and unticked, the tenth has
    // no letter and stays unticked. The letters present are applied although the row is reported
    // as an error.
    Exec("INSERT INTO CONNEXION (MONIT_CENT) VALUES ('OOOOOOOON')");
    TFormAccueil& window = Start();
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(window.CheckBox_Selection_Centrale[n - 1]->isChecked()) << n;
    EXPECT_FALSE(window.CheckBox_Selection_Centrale[8]->isChecked());
    EXPECT_FALSE(window.CheckBox_Selection_Centrale[9]->isChecked());
    EXPECT_EQ(tray_.Balloons(), QStringList({"BD erreur Connexion"}));
}

TEST_F(NotificationStartupTest, OnlyTheSitesControllersOneToTenAreShownWithTheirNumber) {
    CreateSite();
    Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (1, 'Entree')");
    Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (3, 'Hall')");
    // Number 11 lies beyond the ten lines of the window: it must be passed over without a balloon.
    Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (11, 'Onze')");
    TFormAccueil& window = Start();

    EXPECT_EQ(window.Label_Selection_Centrale[0]->text(), "n° 1 : Entree");
    EXPECT_EQ(window.Label_Selection_Centrale[2]->text(), "n° 3 : Hall");
    for (int n = 1; n <= 10; ++n) {
        const bool shown = n == 1 || n == 3;
        // isHidden reads the widget's own state. isVisible would be false for all of them, since
        // the window itself is not shown.
        EXPECT_EQ(!window.Label_Selection_Centrale[n - 1]->isHidden(), shown) << n;
        EXPECT_EQ(!window.CheckBox_Selection_Centrale[n - 1]->isHidden(), shown) << n;
        EXPECT_FALSE(window.CheckBox_Selection_Centrale[n - 1]->isEnabled()) << n;
    }
    // The number takes two places, hence the space in "n° 1" and none in "n°10". An absent
    // controller keeps a text with an empty name, but its line is hidden.
    EXPECT_EQ(window.Label_Selection_Centrale[9]->text(), "n°10 : ");
    EXPECT_TRUE(tray_.Balloons().isEmpty());
}

TEST_F(NotificationStartupTest, AlternatingMonitoredLettersTickTheOddControllers) {
    CreateSite();
    AddControllers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Letter n belongs to controller n, counted from 1: O in first place ticks controller 1, N in
    // second leaves controller 2 unticked, and so on.
    Exec("INSERT INTO CONNEXION (MONIT_CENT) VALUES ('ONONONONON')");
    TFormAccueil& window = Start();
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(window.CheckBox_Selection_Centrale[n - 1]->isChecked(), n % 2 == 1) << n;
    EXPECT_TRUE(tray_.Balloons().isEmpty());
}

TEST_F(NotificationStartupTest, AbsentControllersStayUntickedWhateverTheirLetter) {
    CreateSite();
    AddControllers({2});
    // Every letter asks for a tick, yet only controller 2 exists: presence in CENTRALES comes
    // before the letter.
    Exec("INSERT INTO CONNEXION (MONIT_CENT) VALUES ('OOOOOOOOOO')");
    TFormAccueil& window = Start();
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(window.CheckBox_Selection_Centrale[n - 1]->isChecked(), n == 2) << n;
}

TEST_F(NotificationStartupTest, ANewSiteWithoutConnexionRowTicksNothingAndPollsTheService) {
    CreateSite();
    AddControllers({1, 2});
    // Guards the premise: if the new site came with a CONNEXION row, the test would pass without
    // trying the case of none.
    ASSERT_EQ(site_.Scalar("SELECT COUNT(*) FROM CONNEXION").toInt(), 0);
    TFormAccueil& window = Start();
    EXPECT_FALSE(window.CheckBox_Selection_Centrale[0]->isChecked());
    EXPECT_FALSE(window.CheckBox_Selection_Centrale[1]->isChecked());
    EXPECT_TRUE(tray_.Balloons().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return standIn_.Received().startsWith("C"); }));
    EXPECT_EQ(standIn_.Connections(), 1);
    // The site database was only open during the start.
    EXPECT_FALSE(window.Startup().IsDatabaseOpen());
}

TEST_F(NotificationStartupTest, VersionsAndTheLogButton) {
    CreateSite();
    TFormAccueil& window = Start();
    EXPECT_TRUE(window.Label_Version->text().startsWith("Version :"));
    // Longer than its heading alone, so a version really follows; its value is left open.
    EXPECT_GT(window.Label_Version->text().size(), QString("Version :").size());
    EXPECT_TRUE(window.Button_Quitter->isHidden());
    EXPECT_EQ(window.windowTitle(), "Tessaline serveur centralisation");
    EXPECT_EQ(window.size(), QSize(452, 292));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // The type is compared whole: Qt::Tool is made of bits shared with other window types, so a
    // test with & would accept some of them too.
    EXPECT_EQ(window.windowType(), Qt::Tool);
}

// "Consulter l'historique" shows the log of the data folder in the program's own window, its
// newest line in view; without a log it says so in a balloon and shows no window.
TEST_F(NotificationStartupTest, TheLogButtonShowsTheLogOrSaysWhyItCannot) {
    CreateSite();
    TFormAccueil& window = Start();
    const QString path = QDir(data_.path()).filePath("Tessaline.log");
    // Balloons are counted from here, so that only those caused by the clicks are judged. click()
    // runs its slot at once, and no wait is needed.
    const int before = tray_.Balloons().size();
    window.Button1->click();
    ASSERT_EQ(tray_.Balloons().size(), before + 1);
    EXPECT_EQ(tray_.Balloons().last(), "Historique introuvable : " + path);
    // Either state is right after a failure: the window not yet made, or made and kept hidden.
    EXPECT_TRUE(window.LogWindow() == nullptr || !window.LogWindow()->isVisible());

    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(QString::fromUtf8("15/12/2026 10:00:00\tDémarrage du serveur\r\n"
                                "15/12/2026 10:00:01\tCentrale 1 connectée\r\n")
                  .toUtf8());
    log.close();
    window.Button1->click();
    ASSERT_NE(window.LogWindow(), nullptr);
    EXPECT_TRUE(window.LogWindow()->isVisible());
    EXPECT_EQ(window.LogWindow()->windowTitle(), "Tessaline.log");
    EXPECT_TRUE(window.LogWindow()->Text->toPlainText().contains(
        QString::fromUtf8("Centrale 1 connectée")));
    EXPECT_EQ(tray_.Balloons().size(), before + 1);
}

// A log that turned over at its bound a moment ago: the window shows the end of the previous one
// before the new one's lines, a megabyte in all, from the start of a line.
TEST(ServiceLogWindowTest, ShowsTheEndOfThePreviousLogBeforeARecentlyTurnedOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tessaline.log");
    // Writes count numbered lines, so that a given line can be looked for later. An ASSERT in it
    // leaves the lambda only.
    const auto write = [](const QString& file, const QString& text, int count) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (int i = 0; i < count; ++i)
            out.write(QStringLiteral("15/12/2026 10:00:00\t%1 %2\r\n").arg(text).arg(i).toUtf8());
    };
    // About 1.79 million bytes, at up to 45 a line, well over the megabyte shown: the beginning
    // has to be cut. The two-byte é makes a cut at an arbitrary byte able to fall inside a
    // character.
    write(path + ".1", QString::fromUtf8("ancienne ligne é"), 40000);
    write(path, QStringLiteral("nouvelle ligne"), 2);
    ServiceLogWindow window;
    QString reason;
    ASSERT_TRUE(window.Load(path, reason)) << reason.toStdString();
    const QString text = window.Text->toPlainText();
    // A text beginning with a whole time stamp shows that the part line left by the cut was
    // dropped.
    EXPECT_TRUE(text.startsWith("15/12/2026 10:00:00\t")) << text.left(40).toStdString();
    const qsizetype older = text.indexOf(QString::fromUtf8("ancienne ligne é 39999"));
    ASSERT_GE(older, 0);
    // Also fails if the new line is missing, as indexOf then gives -1 and older is at least 0.
    EXPECT_LT(older, text.indexOf("nouvelle ligne 0"));
    EXPECT_TRUE(text.contains("nouvelle ligne 1"));
    EXPECT_FALSE(text.contains(QString::fromUtf8("ancienne ligne é 0\r")));
    EXPECT_LE(text.toUtf8().size(), 1024 * 1024);
    // Lower than the upper bound because the text box ends lines with one character instead of
    // two: 45 bytes in the file become 44, so 1,048,576 bytes give about 1,025,000.
    EXPECT_GT(text.toUtf8().size(), 1000 * 1000);
}

// In Spanish every text of the program is Spanish, the window's title and legal notice too, and
// none names an operating system.
TEST_F(NotificationStartupTest, ASpanishProgramShowsItsWindowInSpanish) {
    // Set before Start(), as the window's texts are checked in the language in force when it is
    // built.
    TextLanguage::SetCode("ESP");
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetCode("FR"); }
    } backToFrench;
    CreateSite();
    TFormAccueil& window = Start();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Tessaline servidor de centralización"));
    EXPECT_TRUE(window.Label_Notice->text().startsWith("Aviso legal"))
        << window.Label_Notice->text().toStdString();
    EXPECT_TRUE(window.Label_Version->text().startsWith(QString::fromUtf8("Versión")));
    EXPECT_EQ(window.Button1->text(), QString::fromUtf8("Consultar el histórico"));
    // Looks at the list itself and at what the window returns for the same index. The index is
    // printed on failure, to find the text at fault.
    for (int index = 0; index < NotificationTexts::All().size(); ++index) {
        EXPECT_FALSE(NotificationTexts::All().at(index).contains("Windows")) << index;
        EXPECT_FALSE(window.Text(index).contains("Windows")) << index;
    }
}

} // namespace
} // namespace tess::test
