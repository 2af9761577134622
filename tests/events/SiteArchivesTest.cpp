// Site archives end to end: real application and site databases, Firebird's own gbak behind a
// recording wrapper script, the real centralisation control window against a loopback stand-in
// of the service's command port, and the import warning answered by the test.
#include "workstation/events/SiteArchives.h"
#include "common/firebird/QueryRows.h"

#include "common/CentralisationIni.h"
#include "common/ProcessHelpers.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/events/SampleSite.h"
#include "tests/simulators/CommandPortStandIn.h"
#include "tests/support/FullFolder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/TempFirebirdDatabase.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteDialogs.h"
#include "workstation/core/SiteLifeCycle.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/events/TForm_Cde_Centralisation.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tess {
namespace {

using test::WaitUntil;

// Exercises the export and import of site archives and checks four results together: the texts in
// sink_, the rows of SITES, the database files in the data folder and the arguments gbak was
// given. A test normally makes a sample site, calls Show to build the home window and then the
// archives on top of it, exports through the session and imports the result. Show must precede
// every use of archives_ or home_. The callbacks of the notification program and the command port
// write to one shared event list, which makes their order checkable.
const QString RealGbak = QStringLiteral("/usr/bin/gbak");
const QString Password = QStringLiteral("masterkey");

using test::ImportWarningDialogs;

// Keeps the transient messages as "caption|text" in place of showing them, so one string
// comparison checks both parts and their order of appearance.
class TestHome : public TfrmAccueil {
public:
    using TfrmAccueil::TfrmAccueil;
    QStringList transientMessages;

protected:
    void ShowTransientMessage(const QString& caption, const QString& text) override {
        transientMessages << caption + "|" + text;
    }
};

class SiteArchivesTest : public test::ApplicationDatabaseTest {
protected:
    // Builds the fixture from the bottom up: the site module from the settings, then the opener on
    // that module. The home window and the archives wait for Show, because a test usually has to
    // make its site first.
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        // Qt ends the event loop when the last window closes unless told otherwise. The tests
        // close windows and go on processing events.
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(QFile::exists(RealGbak));
        // A provider rather than a value: DataFolder() is read when the settings are asked for,
        // and a test can swap the provider and later put this one back.
        settings_ = [] {
            return SiteConnectionSettings{DataFolder(), QStringLiteral("SYSDBA"), Password, 0};
        };
        site_ = std::make_unique<TdmSite>(settings_, SiteSchemaSettings::Defaults());
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
        // Reads the flag through this at the time of the call, so a test may change
        // serviceInstalled_ after Show, as the loop over installed and not installed does.
        processes_.serviceInstalled = [this] { return serviceInstalled_; };
        processes_.endNotificationProgram = [this] { events_ << "end"; };
        processes_.startNotificationProgram = [this] { events_ << "start"; };
        // The default tool passes its arguments on unchanged. The quoted "$@" keeps a path with
        // spaces in one piece, and exec makes gbak's exit code the script's own.
        UseGbak(WrapperScript("exec " + RealGbak + " \"$@\""));
        Connect();
    }
    // Takes things down against the order of their making: archives_ was given the life cycle and
    // host of home_, home_ was given *app_ and *opener_, and opener_ was given *site_. Moving one
    // of these resets can leave an object holding a reference to something already destroyed.
    void TearDown() override {
        archives_.reset();
        home_.reset();
        ApplicationDatabaseTest::TearDown();
        opener_.reset();
        site_.reset();
        // The value names a script in tools_, which is deleted with the fixture; left in place, it
        // could send a later lookup to a path that no longer exists.
        Registry::DeleteKey(Registry::Root::Machine, SiteArchives::ToolsRegistryKey);
    }

    // A gbak of the test's own: it records its arguments and credentials, then runs `body`.
    QString WrapperScript(const QString& body) {
        // The counter gives every script its own name, so a new one does not overwrite one still
        // needed. In the import failure test SetUp has made gbak-1.sh, the two failing tools
        // become 2 and 3, and the loop goes on from 4.
        const QString path = tools_.filePath(QStringLiteral("gbak-%1.sh").arg(++scripts_));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Both records are appended to, so they add up over the runs within one test. One export
        // adds three lines to "arguments" (the switch, the database, the archive) and one line to
        // "credentials", in the form user|password.
        script.write(("#!/bin/sh\n"
                      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                      tools_.filePath("arguments") +
                      "'; done\n"
                      "printf '%s|%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" >> '" +
                      tools_.filePath("credentials") + "'\n" + body + "\n")
                         .toUtf8());
        // Closing writes out the buffered text, and Linux can refuse to execute a file that is
        // still open for writing. The owner's execute bit set next is what lets the script be
        // started by its path.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    void UseGbak(const QString& program) {
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, SiteArchives::ToolsRegistryKey,
                                         SiteArchives::GbakValueName, program));
    }
    // A record that was never written reads as an empty list, which is how a test shows that gbak
    // did not run. Skipping empty parts drops the one after the final line break: "a\nb\n" gives
    // two entries, not three.
    QStringList Recorded(const QString& name) {
        QFile file(tools_.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    void Show() {
        home_ = std::make_unique<TestHome>(*app_, *opener_, sink_);
        home_->SetWorkspaceProcesses(processes_);
        const quint16 commandPort = standIn_.Port();
        // The port is captured by value because the factory runs later, when a command window is
        // asked for and the local variable is gone. The site connection is passed as a function
        // for a similar reason: it is fetched when needed, not when the window is made.
        home_->WindowFactory().Register(
            "TForm_Cde_Centralisation",
            [this, commandPort](QWidget* owner, Session*, int command) -> QWidget* {
                auto* window = new TForm_Cde_Centralisation(
                    owner, char(command), sink_, [this] { return site_->IBDatabase1(); },
                    processes_, commandPort);
                // A tick of 20 ms keeps the hand-overs short, since several tests wait for the
                // command window to disappear.
                window->Client().SetTickInterval(20);
                return window;
            });
        // An empty widget takes the place of the in-process server, so no real one runs here.
        home_->WindowFactory().Register("TFormCentralisation", [](QWidget* owner, Session*, int) {
            return new QWidget(owner);
        });
        home_->show();
        // The second pass picks up events that were posted while the first was being handled. The
        // session checked below must exist, because the tests dereference it without a further
        // check.
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_NE(app_->CurrentSession(), nullptr);
        archives_ = std::make_unique<SiteArchives>(*app_, *site_, home_->LifeCycle(),
                                                   static_cast<SiteLifeCycleHost&>(*home_),
                                                   dialogs_, sink_);
        // Hands over a plain pointer for the window's tiles to use; the fixture keeps ownership.
        home_->SetSiteArchives(archives_.get());
    }

    // A site database with rows in several tables, its SITES row in both databases with the
    // same creation time; the module is left without an open site.
    QString MakeSite(const QString& name) {
        return test::MakeSampleSite(*app_, *site_, name, creation_);
    }

    // Every row of every table of a site database, as text, sorted.
    QStringList Rows(const QString& file) {
        const QString name = "rows of " + file;
        QStringList rows;
        {
            // The handle lives in an inner block because removeDatabase expects no QSqlDatabase
            // copy of that connection to be left; Qt warns that the connection is still in use
            // otherwise.
            QSqlDatabase db = TdmSite::AddSiteConnection(name);
            db.setDatabaseName(DataFolder() + file);
            db.setUserName("SYSDBA");
            db.setPassword(Password);
            EXPECT_TRUE(db.open()) << file.toStdString();
            QStringList names;
            {
                QSqlQuery tables(db);
                // Keeps user tables only: system tables carry a flag other than 0 and views have a
                // VIEW_BLR. The trim removes the padding of the fixed-width name, which would
                // otherwise end up in the row prefixes.
                tables.exec("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                            "where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null");
                EXPECT_TRUE(QueryRows::Read(tables, [&] { names << tables.value(0).toString(); }))
                    << QueryRows::Error(tables).toStdString();
            }
            for (const QString& table : names) {
                QSqlQuery query(db);
                EXPECT_TRUE(query.exec("select * from " + table));
                EXPECT_TRUE(QueryRows::Read(query, [&] {
                    QStringList values;
                    for (int i = 0; i < query.record().count(); ++i)
                        values << query.value(i).toString();
                    // The table name in front keeps equal values from different tables apart: a
                    // row (1, A) of table T becomes "T: 1|A".
                    rows << table + ": " + values.join('|');
                })) << QueryRows::Error(query).toStdString();
            }
            // Queries gone first: an attachment with a transaction still open cannot detach.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // The queries have no ORDER BY, and a restore may store tables and rows in another order.
        // Sorting makes the comparison depend on content alone.
        rows.sort();
        return rows;
    }
    QStringList SiteFiles() {
        // The pattern leaves out the application database, Tessaline.fdb, which lies in the same
        // folder. Sorting by name lets two listings be compared directly.
        return QDir(DataFolder()).entryList({"S*.FDB"}, QDir::Files, QDir::Name);
    }
    QStringList ListedBases(const QString& name) {
        QStringList bases;
        QSqlQuery query(app_->cnxApplication());
        // The order by ID matters to callers that take the last entry as the newly added site.
        query.prepare("select BASE from SITES where SITE = ? order by ID_SITE");
        query.addBindValue(name);
        query.exec();
        EXPECT_TRUE(QueryRows::Read(query, [&] { bases << query.value(0).toString(); }))
            << QueryRows::Error(query).toStdString();
        return bases;
    }
    QString Archive(const QString& name = "site.arc") { return tools_.filePath(name); }
    // The files of the archives' folder, the wrapper's own records aside.
    QStringList ArchiveFolderFiles() {
        QStringList files = QDir(tools_.path()).entryList(QDir::Files);
        files.removeAll("arguments");
        files.removeAll("credentials");
        return files;
    }
    // An archive made by gbak itself from any database file.
    void Backup(const QString& databasePath, const QString& archive) {
        ASSERT_TRUE(RunHiddenAndWait(RealGbak, SiteArchives::BackupArguments(databasePath, archive),
                                     SiteArchives::GbakEnvironment("SYSDBA", Password)));
    }
    // The text expected for a failed import: the general heading from the home window's list, a
    // space and a line break, then the reason from the message table.
    QString ImportError(int textIndex) {
        return home_->ListBoxText(SiteArchives::TextImportError) + " \n" +
               MessageTable::Textes(textIndex);
    }
    QString IniValue(const QString& key) {
        IniFile ini(TessalineIniPath(home_->DataFolder()));
        EXPECT_TRUE(ini.Load());
        return ini.ReadString("Centralisation", key, "<none>");
    }
    // Exports `file` through the workstation: opened in the session, written, then closed.
    void ExportThroughSession(const QString& name, const QString& file) {
        home_->LifeCycle().OpenSelectedSite(name, file);
        ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
        ASSERT_TRUE(archives_->ExportSiteTo(Archive()));
        home_->CloseSite();
        sink_.Clear();
    }

    QTemporaryDir tools_;
    int scripts_ = 0;
    // Goes to MakeSampleSite with the site's name, and then serves with that name as the key for
    // FindSite.
    QDateTime creation_;
    TdmSite::SettingsProvider settings_;
    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    ImportWarningDialogs dialogs_;
    WorkspaceProcesses processes_;
    bool serviceInstalled_ = false;
    // Filled by the notification callbacks and, where a test installs it, by the hook of the
    // command port. Sharing one list is what allows a check such as "end" coming after "answer A".
    QStringList events_;
    test::CommandPortStandIn standIn_;
    std::unique_ptr<TestHome> home_;
    std::unique_ptr<SiteArchives> archives_;
};

// The export keeps the site open and usable, and gbak sees the password only in its
// environment.
TEST_F(SiteArchivesTest, ExportWritesTheOpenSiteAndItsConnectionsServeAgain) {
    const QString file = MakeSite("Entrepôt");
    Show();
    home_->LifeCycle().OpenSelectedSite("Entrepôt", file);
    // Drops whatever opening the site reported, so that the completion text below must be the
    // export's only message.
    sink_.Clear();

    ASSERT_TRUE(archives_->ExportSiteTo(Archive()));

    EXPECT_EQ(sink_.Texts(), QStringList({"Exportation terminée."}));
    EXPECT_GT(QFileInfo(Archive()).size(), 0);
    EXPECT_EQ(Recorded("arguments"), QStringList({"-BACKUP", DataFolder() + file, Archive()}));
    EXPECT_EQ(Recorded("credentials"), QStringList({"SYSDBA|" + Password}));
    for (const QString& argument : Recorded("arguments"))
        EXPECT_FALSE(argument.contains(Password)) << argument.toStdString();
    // Still the session's site, on connections that answer.
    ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    EXPECT_TRUE(site_->IsSiteOpen());
    qint32 sectors = 0;
    // The return value 0 is the success code and the number itself comes back in the argument. A
    // count above 0 shows that rows were really read after the export, and IBDatabase1 is then
    // tried with a query of its own.
    EXPECT_EQ(site_->CountSectors(sectors), 0);
    EXPECT_GT(sectors, 0);
    QSqlQuery admin(site_->IBDatabase1());
    EXPECT_TRUE(admin.exec("select count(*) from IDENTIFICATION") && admin.next());
}

// The four ways an archive of a site comes back, each with the rows it was made from.
TEST_F(SiteArchivesTest, ImportAddsReplacesOrCancelsByTheSitesNameAndCreationTime) {
    struct Case {
        const char* what;
        bool listed;
        ImportWarningChoice choice;
        SiteArchives::ImportOutcome outcome;
    };
    // The unlisted case scripts the answer Cancelled on purpose: if the warning were shown by
    // mistake, the outcome would be Cancelled and not Added.
    const Case cases[] = {
        {"unlisted", false, ImportWarningChoice::Cancelled, SiteArchives::ImportOutcome::Added},
        {"listed, added", true, ImportWarningChoice::AddAsAnotherSite,
         SiteArchives::ImportOutcome::Added},
        {"listed, replaced", true, ImportWarningChoice::ReplaceExisting,
         SiteArchives::ImportOutcome::Replaced},
        {"listed, cancelled", true, ImportWarningChoice::Cancelled,
         SiteArchives::ImportOutcome::Cancelled},
    };
    const QString original = MakeSite("Siège");
    Show();
    ExportThroughSession("Siège", original);
    const QStringList rows = Rows(original);
    ASSERT_FALSE(rows.isEmpty());
    // Read while the row made with the site is still listed. The loop puts the row back under this
    // ID, which lets the replacing case check that the site keeps its ID.
    const qint32 listedId = [&] {
        QString base;
        return app_->FindSite(base, "Siège", creation_);
    }();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts every case from a known list, whatever the previous one left. After "listed,
        // added" there are two rows of this name, and after "listed, replaced" the row names a
        // file that has since been renamed; both are cleared here.
        Exec("delete from SITES where SITE=?", {QStringLiteral("Siège")});
        if (c.listed)
            Exec("insert into SITES (ID_SITE, SITE, BASE, DATE_CREATION) values (?, ?, ?, ?)",
                 {listedId, QStringLiteral("Siège"), original, creation_});
        const QStringList filesBefore = SiteFiles();
        dialogs_.choice = c.choice;
        dialogs_.warnings = 0;
        sink_.Clear();

        EXPECT_EQ(archives_->ImportSiteFrom(Archive()), c.outcome);

        EXPECT_EQ(dialogs_.warnings, c.listed ? 1 : 0);
        const QStringList bases = ListedBases("Siège");
        if (c.outcome == SiteArchives::ImportOutcome::Cancelled) {
            EXPECT_TRUE(sink_.Texts().isEmpty());
            EXPECT_EQ(bases, QStringList({original}));
            EXPECT_EQ(SiteFiles(), filesBefore);
            continue;
        }
        EXPECT_EQ(sink_.Texts(), QStringList({"Importation terminée."}));
        // With one row this is simply that row. When the site was added beside the listed one
        // there are two, ordered by ID, and the new row is expected last.
        const QString restored = bases.last();
        EXPECT_NE(restored, original);
        EXPECT_TRUE(SiteDatabaseFiles::IsValidSiteFileName(restored));
        EXPECT_EQ(Rows(restored), rows);
        QString found;
        EXPECT_NE(app_->FindSite(found, "Siège", creation_), 0);
        if (c.outcome == SiteArchives::ImportOutcome::Replaced) {
            EXPECT_EQ(bases, QStringList({restored}));
            EXPECT_EQ(app_->FindSite(found, "Siège", creation_), listedId);
            EXPECT_FALSE(QFile::exists(DataFolder() + original));
            // The replaced site's database takes the original's place for the next case.
            ASSERT_TRUE(QFile::rename(DataFolder() + restored, DataFolder() + original));
        } else {
            EXPECT_EQ(bases.size(), c.listed ? 2 : 1);
            EXPECT_TRUE(QFile::exists(DataFolder() + original));
            // Removes the added copy, so the next case starts with the original file alone. The
            // drop can succeed because Rows has already closed its connection to that file.
            int connected = 0;
            EXPECT_EQ(site_->DropSiteDatabase(restored, connected), 1);
        }
        // No site was opened by the import, and the module holds no connection.
        EXPECT_EQ(app_->CurrentSession()->GetSiteDefinition(), nullptr);
        EXPECT_FALSE(site_->IsSiteOpen());
    }
    for (const QString& argument : Recorded("arguments"))
        EXPECT_FALSE(argument.contains(Password)) << argument.toStdString();
    // Each run of the wrapper wrote one line, so this covers the export as well as the imports of
    // the loop.
    for (const QString& credentials : Recorded("credentials"))
        EXPECT_EQ(credentials, "SYSDBA|" + Password);
}

// The service served the replaced site: it is stopped before the old database goes, then told
// to serve the new one, with the same folder value as every other hand-over.
TEST_F(SiteArchivesTest, ReplacingTheSiteTheServiceServesStopsItThenPointsItAtTheNewFile) {
    const QString original = MakeSite("Dépôt");
    serviceInstalled_ = true;
    Show();
    ExportThroughSession("Dépôt", original);
    // Opening and closing the site for the export can start a hand-over of its own. Its command
    // window must be gone first, or its late commands would be counted as the import's.
    ASSERT_TRUE(WaitUntil([this] { return !home_->CentralisationCommandWindow(); }));
    standIn_.beforeAnswer = {};
    const QByteArray before = standIn_.Received();
    // Naming the original file here is what makes it the site the service serves.
    ASSERT_TRUE(WriteCentralisationIni(home_->DataFolder(), original));
    bool oldFileThereAtStop = false;
    standIn_.beforeAnswer = [&](char command) {
        events_ << QStringLiteral("answer %1").arg(QLatin1Char(command));
        if (command == 'A')
            oldFileThereAtStop = QFile::exists(DataFolder() + original);
    };
    events_.clear();
    dialogs_.choice = ImportWarningChoice::ReplaceExisting;

    ASSERT_EQ(archives_->ImportSiteFrom(Archive()), SiteArchives::ImportOutcome::Replaced);

    const QString restored = ListedBases("Dépôt").value(0);
    EXPECT_TRUE(oldFileThereAtStop);
    EXPECT_FALSE(QFile::exists(DataFolder() + original));
    EXPECT_EQ(IniValue("DatabaseSite"), restored);
    EXPECT_EQ(IniValue("DatabasePath"), home_->DataFolder());
    // The start of the notification program may follow after the import has returned, so the
    // received bytes and the order of events are compared only once it is there.
    ASSERT_TRUE(WaitUntil([this] { return events_.contains("start"); }));
    EXPECT_EQ(standIn_.Received().mid(before.size()), QByteArray("AR"));
    // Nothing started while the service was stopped; ended before the file changed.
    EXPECT_EQ(events_, QStringList({"answer A", "end", "answer R", "start"}));
    EXPECT_EQ(home_->transientMessages,
              QStringList({"Importation terminée.|Arrêt centralisation, importation en cours..."}));
    EXPECT_EQ(sink_.Texts(), QStringList({"Importation terminée."}));
}

// A service that serves another site, or none installed, is left alone.
TEST_F(SiteArchivesTest, ReplacingASiteTheServiceDoesNotServeSendsNoCommand) {
    const QString original = MakeSite("Annexe");
    Show();
    ExportThroughSession("Annexe", original);
    ASSERT_TRUE(WaitUntil([this] { return !home_->CentralisationCommandWindow(); }));
    // Each pass leaves out one of the two conditions: first a service is installed but the ini
    // names another file, then the ini names this site but no service is installed.
    for (const bool installed : {true, false}) {
        serviceInstalled_ = installed;
        const QByteArray before = standIn_.Received();
        ASSERT_TRUE(WriteCentralisationIni(home_->DataFolder(), installed ? "S1.FDB" : original));
        const QString iniBefore = IniValue("DatabaseSite");
        dialogs_.choice = ImportWarningChoice::ReplaceExisting;
        ASSERT_EQ(archives_->ImportSiteFrom(Archive()), SiteArchives::ImportOutcome::Replaced);
        // The absence of a command can only be seen by waiting. 100 ms are five ticks of the
        // command window, time for a wrongly sent byte to arrive.
        QTest::qWait(100);
        EXPECT_EQ(standIn_.Received(), before);
        EXPECT_EQ(IniValue("DatabaseSite"), iniBefore);
        const QString restored = ListedBases("Annexe").value(0);
        // Puts the restored file back under the original name and points the row at it again, so
        // the second pass replaces the same listed file that its ini names.
        ASSERT_TRUE(QFile::rename(DataFolder() + restored, DataFolder() + original));
        Exec("update SITES set BASE=? where SITE=?", {original, QStringLiteral("Annexe")});
    }
}

// The row points at the new file even when the old database cannot go; that is said.
TEST_F(SiteArchivesTest, AnOldDatabaseInUseIsReportedAndTheSiteStillPointsAtTheNewFile) {
    const QString original = MakeSite("Occupé");
    Show();
    ExportThroughSession("Occupé", original);
    // A second attachment stands for another workstation. While it is open the engine refuses to
    // drop the database.
    QSqlDatabase other = TdmSite::AddSiteConnection("other workstation");
    other.setDatabaseName(DataFolder() + original);
    other.setUserName("SYSDBA");
    other.setPassword(Password);
    ASSERT_TRUE(other.open());
    dialogs_.choice = ImportWarningChoice::ReplaceExisting;

    EXPECT_EQ(archives_->ImportSiteFrom(Archive()), SiteArchives::ImportOutcome::Replaced);

    // The failed drop is told first, its two sentences joined into one message, and the completion
    // text still follows because the import itself succeeded.
    EXPECT_EQ(sink_.Texts(),
              QStringList({MessageTable::Textes(55) + "\n" + MessageTable::Textes(56),
                           "Importation terminée."}));
    const QStringList bases = ListedBases("Occupé");
    ASSERT_EQ(bases.size(), 1);
    EXPECT_NE(bases.first(), original);
    EXPECT_TRUE(QFile::exists(DataFolder() + original));
    other.close();
    // Letting go of the last handle before removeDatabase avoids Qt's warning that the connection
    // is still in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other workstation");
}

// Every case arranges one failure and must end alike: outcome Failed, exactly one message with the
// reason of that case, the same database files as before, no open site and the listed row
// unchanged.
TEST_F(SiteArchivesTest, EachImportFailureIsShownAndLeavesNoDatabaseBehind) {
    const QString original = MakeSite("Modèle");
    Show();
    ExportThroughSession("Modèle", original);
    // An archive of a site database without its SITES row.
    {
        QSqlDatabase db = TdmSite::AddSiteConnection("strip");
        db.setDatabaseName(DataFolder() + original);
        db.setUserName("SYSDBA");
        db.setPassword(Password);
        ASSERT_TRUE(db.open());
        {
            QSqlQuery query(db);
            // Done after the export, so the archive in Archive() still has its SITES row and only
            // nameless.arc, made below, lacks it.
            ASSERT_TRUE(query.exec("delete from SITES"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("strip");
    Backup(DataFolder() + original, Archive("nameless.arc"));
    // An archive of a database that is no site at all.
    test::TempFirebirdDatabase foreign;
    ASSERT_TRUE(foreign.Execute({"create table T (A integer)", "insert into T values (1)"}));
    Backup(foreign.Path(), Archive("foreign.arc"));
    QFile garbage(Archive("garbage.arc"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a backup");
    garbage.close();
    // An archive cut short, as a copy that stopped half-way leaves it: gbak creates the database
    // and fails part way through its data.
    {
        QFile whole(Archive());
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(Archive("truncated.arc"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // Two thirds of the bytes: 300,000 would become 200,000. Both files are closed at the end
        // of this block, so the shortened archive is fully written before gbak reads it.
        cut.write(whole.read(whole.size() * 2 / 3));
    }
    const QString failingGbak = WrapperScript("exit 2");
    // A tool that restores the whole database and still ends with an error.
    const QString restoringFailingGbak = WrapperScript(RealGbak + " \"$@\"\nexit 1");

    struct Case {
        const char* what;
        QString archive;
        std::function<void()> arrange;
        // Index in the message table of the reason that ImportError puts under the heading.
        int text;
    };
    const Case cases[] = {
        {"the tool fails", Archive(), [&] { UseGbak(failingGbak); }, 37},
        {"the tool is missing", Archive(), [&] { UseGbak(tools_.filePath("none/gbak")); }, 37},
        {"the tool restores and fails", Archive(), [&] { UseGbak(restoringFailingGbak); }, 37},
        {"an archive cut short", Archive("truncated.arc"), [] {}, 37},
        {"not a backup", Archive("garbage.arc"), [] {}, 37},
        {"no site inside", Archive("foreign.arc"), [] {}, 38},
        {"a site without its row", Archive("nameless.arc"), [] {}, 38},
        {"application database unreachable", Archive(), [&] { app_->CloseApplicationDatabase(); },
         39},
        {"no file name can be drawn", Archive(),
         [&] {
             // The "host/port:path" form makes Firebird connect over the network, here to a local
             // port where no server is expected, so site connections fail while the application
             // database stays connected.
             site_->SetSettingsProvider([] {
                 return SiteConnectionSettings{"127.0.0.1/1:" + DataFolder(), "SYSDBA", Password,
                                               0};
             });
         },
         36},
    };
    const QStringList filesBefore = SiteFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installs a working tool before arrange runs; the other order would undo the failing tool
        // that some cases choose.
        UseGbak(WrapperScript("exec " + RealGbak + " \"$@\""));
        c.arrange();
        sink_.Clear();

        EXPECT_EQ(archives_->ImportSiteFrom(c.archive), SiteArchives::ImportOutcome::Failed);

        EXPECT_EQ(sink_.Texts(), QStringList({ImportError(c.text)}));
        EXPECT_EQ(SiteFiles(), filesBefore);
        EXPECT_FALSE(site_->IsSiteOpen());
        // One case closes the application database, and ListedBases below needs it. The settings
        // provider is put back as well, so that no case inherits the failure of the one before.
        if (!app_->IsConnected())
            Connect();
        site_->SetSettingsProvider(settings_);
        EXPECT_EQ(ListedBases("Modèle"), QStringList({original}));
    }
}

// The list's row whose commit the engine refuses (a commit trigger): the import is told as failed
// with the reason, the restored database goes, the listed site keeps its database, the list and
// the files agree, and the application connection serves on.
TEST_F(SiteArchivesTest, AnImportWhoseListRowIsRefusedAtCommitFailsAndDropsNoListedDatabase) {
    const QString original = MakeSite("Siège");
    Show();
    ExportThroughSession("Siège", original);
    const QStringList rows = Rows(original);
    ASSERT_FALSE(rows.isEmpty());
    // The first trigger marks a transaction that has changed SITES, and the commit trigger raises
    // its exception only for a marked one. A transaction that merely reads leaves the variable
    // null, the comparison is then not true, and its commit goes through. The change itself thus
    // succeeds and the refusal comes only at the commit.
    Sql({"CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'",
         "CREATE TRIGGER TEST_MARK_SITES FOR SITES AFTER INSERT OR UPDATE OR DELETE AS BEGIN "
         "RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '1'); END",
         "CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
         "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') THEN "
         "EXCEPTION TEST_COMMIT_REFUSED; END"});
    const QStringList filesBefore = SiteFiles();
    // Both answers lead to a write in SITES, one replacing the listed site and one adding another,
    // so both must cope with the refused commit.
    for (const ImportWarningChoice choice :
         {ImportWarningChoice::ReplaceExisting, ImportWarningChoice::AddAsAnotherSite}) {
        SCOPED_TRACE(choice == ImportWarningChoice::ReplaceExisting ? "replace" : "add");
        dialogs_.choice = choice;
        sink_.Clear();

        EXPECT_EQ(archives_->ImportSiteFrom(Archive()), SiteArchives::ImportOutcome::Failed);

        ASSERT_EQ(sink_.Texts().size(), 1);
        // Only the beginning is compared, because the engine's own text follows it; the next check
        // looks for the words of the exception in that text.
        EXPECT_TRUE(sink_.Texts().first().startsWith(
            ImportError(SiteArchives::TextApplicationDatabaseError)))
            << sink_.Texts().first().toStdString();
        EXPECT_TRUE(sink_.Texts().first().contains("commit refused"))
            << sink_.Texts().first().toStdString();
        // Reading the list through the application connection shows two things at once: the
        // refused change is not visible, and the connection still answers.
        EXPECT_EQ(ListedBases("Siège"), QStringList({original}));
        EXPECT_EQ(SiteFiles(), filesBefore);
        EXPECT_EQ(Rows(original), rows);
        QString found;
        EXPECT_NE(app_->FindSite(found, "Siège", creation_), 0);
        EXPECT_EQ(found, original);
    }
}

// A tool that writes part of its file and still fails: the exit code decides, and what it wrote
// is no archive. An archive the operator chose to overwrite is still there, whole; a new name
// is left free.
TEST_F(SiteArchivesTest, AFailedExportIsShownAndLeavesTheChosenFileAsItWas) {
    const QString file = MakeSite("Atelier");
    Show();
    home_->LifeCycle().OpenSelectedSite("Atelier", file);
    // The empty loop walks through the arguments and leaves the last one in "last", which for a
    // backup is the output path. The script writes a few bytes there and ends with 1, so an output
    // file exists although the run failed.
    UseGbak(WrapperScript("for last; do :; done\necho partial > \"$last\"\nexit 1"));
    const QByteArray earlier = "an earlier good archive";
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an earlier archive" : "under a new name");
        const QString archive = Archive(existed ? "earlier.arc" : "new.arc");
        if (existed) {
            QFile good(archive);
            ASSERT_TRUE(good.open(QIODevice::WriteOnly));
            good.write(earlier);
        }
        // Taken after the earlier archive has been written, so that file belongs to the expected
        // listing.
        const QStringList before = ArchiveFolderFiles();
        sink_.Clear();

        EXPECT_FALSE(archives_->ExportSiteTo(archive));

        EXPECT_EQ(sink_.Texts(), QStringList({MessageTable::Textes(40)}));
        if (existed) {
            QFile kept(archive);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), earlier);
        } else {
            EXPECT_FALSE(QFile::exists(archive));
        }
        // Nothing else stays behind in the folder.
        EXPECT_EQ(ArchiveFolderFiles(), before);
        // The failed export must leave the site open; the second pass relies on this, as it
        // exports again without reopening it.
        EXPECT_TRUE(site_->IsSiteOpen());
        ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    }
}

// On a full disk the export is shown as failed, and the earlier archive keeps its name and its
// bytes, nothing left beside it.
TEST_F(SiteArchivesTest, AnExportOnAFullDiskIsShownAndTheEarlierArchiveStays) {
    test::FullFolder full;
    // The folder needs a mount that not every machine allows, so the test is skipped with the
    // reason given and not failed.
    if (!full.Mounted())
        GTEST_SKIP() << full.Problem().toStdString();
    const QString file = MakeSite("Cave");
    Show();
    home_->LifeCycle().OpenSelectedSite("Cave", file);
    const QByteArray earlier = "an earlier good archive";
    // The earlier archive must be stored before Fill takes the remaining space.
    ASSERT_TRUE(full.Put("site.arc", earlier));
    ASSERT_TRUE(full.Fill());
    const QStringList names = full.Names();
    sink_.Clear();

    EXPECT_FALSE(archives_->ExportSiteTo(full.FilePath("site.arc")));

    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    // Compared by its beginning, which leaves room for a more detailed cause after the fixed text.
    EXPECT_TRUE(sink_.Messages()[0].text.startsWith(MessageTable::Textes(40)));
    EXPECT_EQ(full.Read("site.arc"), earlier);
    EXPECT_EQ(full.Names(), names);
    EXPECT_TRUE(site_->IsSiteOpen());
}

// A successful export over an earlier archive replaces it and leaves nothing else behind.
TEST_F(SiteArchivesTest, AnExportOverAnEarlierArchiveReplacesIt) {
    const QString file = MakeSite("Hangar");
    Show();
    home_->LifeCycle().OpenSelectedSite("Hangar", file);
    {
        QFile good(Archive());
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write("an earlier archive");
    }
    const QStringList before = ArchiveFolderFiles();

    ASSERT_TRUE(archives_->ExportSiteTo(Archive()));

    // The earlier content is 18 bytes long, so a size above 100 shows that the file now holds the
    // new backup.
    EXPECT_GT(QFileInfo(Archive()).size(), 100);
    EXPECT_EQ(ArchiveFolderFiles(), before);
}

// The popup's tiles reach the archives; a cancelled file dialog does nothing.
TEST_F(SiteArchivesTest, TheSiteTilesOpenTheFileDialogsWithTheSitesNameAndCancelDoesNothing) {
    const QString file = MakeSite("Bureau");
    Show();
    QStringList asked;
    SiteArchives::FileChooser chooser;
    // An empty file name is what a cancelled dialog returns. The chooser also notes the name it
    // was offered, which must be that of the open site.
    chooser.chooseExportFile = [&](QWidget*, const QString&, const QString& name) {
        asked << "export " + name;
        return QString();
    };
    chooser.chooseImportFile = [&](QWidget*, const QString&) {
        asked << "import";
        return QString();
    };
    archives_->SetFileChooser(chooser);
    // Import is clicked while no site is open; the export tile comes after opening one, since its
    // dialog is given the site's name.
    home_->Tile("tileSiteImporter")->click();
    home_->LifeCycle().OpenSelectedSite("Bureau", file);
    sink_.Clear();
    home_->Tile("tileSiteExporter")->click();
    EXPECT_EQ(asked, QStringList({"import", "export Bureau"}));
    EXPECT_TRUE(sink_.Texts().isEmpty());
    // No export was made earlier in this test, so an empty record means that gbak was never
    // started.
    EXPECT_TRUE(Recorded("arguments").isEmpty());
}

// Takes the sources away one at a time: with the setting present it wins over the gbak in the
// folder, without it the folder's gbak is found, and in a folder without one the search path
// decides.
TEST_F(SiteArchivesTest, GbakIsTheMachineSettingElseBesideTheProgramElseOnThePath) {
    QTemporaryDir folder;
    const QString beside = folder.filePath("gbak");
    QFile tool(beside);
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    // An empty file is enough here, since it is only looked up and never run; the execute bit
    // makes it count as a program.
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    UseGbak("/opt/firebird/bin/gbak");
    EXPECT_EQ(SiteArchives::LocateGbak(folder.path()), "/opt/firebird/bin/gbak");
    Registry::DeleteKey(Registry::Root::Machine, SiteArchives::ToolsRegistryKey);
    EXPECT_EQ(SiteArchives::LocateGbak(folder.path()), beside);
    // The folder of tools_ holds gbak-1.sh but no file called gbak. Canonical paths are compared
    // because the search path may reach the same program through a symbolic link.
    EXPECT_EQ(QFileInfo(SiteArchives::LocateGbak(tools_.path())).canonicalFilePath(),
              QFileInfo(RealGbak).canonicalFilePath());
}

} // namespace
} // namespace tess
