// The application database module against a real Tessaline.fdb made by the installation
// script, in the test's own data folder.
#include "workstation/core/TdmApplication.h"

#include "common/LanguageSettings.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/DefaultRights.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace tess;

namespace {

// The source folder is spliced in when the tests are compiled, so the script that runs is the one
// in the source tree they were built from, whatever the working directory.
const QString InstallScript =
    QStringLiteral(TESSALINE_SOURCE_DIR "/install/install-application-database.sh");

// Runs the installation script; the output and exit code tell the tests what it did.
struct InstallRun {
    // Starts at -1, a value outside the 0 to 255 that a process can return, so an unfilled result
    // never reads as success.
    int exitCode = -1;
    QString output;
};

// Folder and Firebird root go to the shell as separate arguments, with no command line to quote,
// so spaces and apostrophes in the folder reach the script unchanged.
InstallRun RunInstallScript(const QString& folder) {
    QProcess process;
    // Error output is merged into standard output, so a failed assertion can print everything the
    // script said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"), {InstallScript, folder, FirebirdEnvironment::Root()});
    process.waitForFinished(60000);
    // A script ended by a signal has no meaningful exit code and is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// The shared fixture over an installed Tessaline.fdb, with the operator rows these tests use.
class TdmApplicationTest : public tess::test::ApplicationDatabaseTest {
protected:
    using ApplicationDatabaseTest::AddOperator;

    // Overloads the fixture's own AddOperator, which this declaration would hide without the using
    // line above. The password is a QVariant so that a null one stores NULL and an empty string
    // stores ''; the tests count on that difference. The assertion leaves just this helper: after
    // a failed insert the calling test still runs on, marked as failed.
    void AddOperator(int id, const QString& name, const QVariant& password) {
        QSqlQuery query(app_->cnxApplication());
        query.prepare("insert into T_OPERATEURS_OPR (OPR_ID, OPR_NOM, OPR_MDP, OPR_GROUPE, "
                      "OPR_CODE, SECTEURS, OPR_SITE) values (?, ?, ?, ?, ?, ?, ?)");
        query.addBindValue(id);
        query.addBindValue(name);
        query.addBindValue(password);
        query.addBindValue(530); // type 2 with both model indices set above bit 3
        query.addBindValue(QStringLiteral("1234"));
        query.addBindValue(9);
        query.addBindValue(7);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // Builds the text kept in OPR_MDP: the MD5 text of the name, a colon and the clear password,
    // enciphered in place by the application. The same name and password must give the same text
    // each time, since the login test compares a freshly built one with the stored one.
    QString StoredPassword(const QString& name, const QString& clear) {
        QString text = app_->Md5Text(name) + ":" + clear;
        app_->EncryptPassword(text);
        return text;
    }
};

// ------------------------------------------------------------------ installation

TEST(InstallApplicationDatabaseTest, CreatesOnceAndNeverReplaces) {
    QTemporaryDir dir;
    // The space and the apostrophe test the script's quoting, and the two folder levels do not
    // exist yet, so the script has to make them.
    const QString folder = dir.filePath("data d'essai/Tessaline");
    InstallRun run = RunInstallScript(folder);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_TRUE(QFile::exists(folder + "/Tessaline.fdb"));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Hidden | QDir::Files).contains("Tessaline.fdb"));
    // Hidden files are listed too, so a leftover under a dot name would raise the count above 1.
    EXPECT_EQ(QDir(folder).entryList(QDir::Hidden | QDir::Files).size(), 1)
        << "no partial file left behind";

    // An existing file, whatever it holds, stays as it is.
    QFile existing(folder + "/Tessaline.fdb");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly | QIODevice::Truncate));
    existing.write("keep me");
    existing.close();
    // Finding a database already there is not an error: the script still exits with 0, so it can
    // be run again on an installed machine.
    run = RunInstallScript(folder);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));

    EXPECT_FALSE(run.output.contains("masterkey"));
}

// The third argument names a folder that does not exist. The script must fail, and must do so
// without leaving a Tessaline.fdb in the target folder.
TEST(InstallApplicationDatabaseTest, RefusesWithoutFirebirdRoot) {
    QTemporaryDir dir;
    QProcess process;
    process.start("/bin/sh", {InstallScript, dir.path(), dir.filePath("nowhere")});
    process.waitForFinished(30000);
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("Tessaline.fdb")));
}

// ------------------------------------------------------------------ settings and connection

TEST_F(TdmApplicationTest, ConnectsWithTheMachineSettingsAndWritesTheLanguage) {
    Connect();
    EXPECT_TRUE(app_->IsConnected());
    EXPECT_EQ(app_->LanguageOffset(), 0);
    EXPECT_EQ(app_->LanguageCode(), QString());
    EXPECT_EQ(app_->DatabaseFolder(), DataFolder());

    IniFile ini(DataFolder() + "Tessaline.ini");
    ASSERT_TRUE(ini.Load());
    // HasKey tells a key written with an empty value from a missing one. The next read confirms
    // it: a missing key would give the default "unset" instead of an empty string.
    EXPECT_TRUE(ini.HasKey("Centralisation", "StrLangue"));
    EXPECT_EQ(ini.ReadString("Centralisation", "StrLangue", "unset"), QString());
    // A connection that succeeds puts nothing in front of the user.
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(TdmApplicationTest, LanguageFollowsThisProgramsValue) {
    struct Case {
        QString value; // empty: the key exists without this program's value
        QString code;
        int offset;
    };
    // The offset is 1000 for exactly "ESP". "FR" and "esp" are kept as the code but give 0, so the
    // comparison is case-sensitive and an unknown language falls back to the first set of texts.
    for (const Case& c :
         {Case{"ESP", "ESP", 1000}, Case{"FR", "FR", 0}, Case{"esp", "esp", 0}, Case{"", "", 0}}) {
        // Clears what the previous case wrote; otherwise the last case would still find "esp"
        // under this program's name.
        Registry::DeleteKey(Registry::Root::User, LanguageSettings::RegistryKey);
        // Another program's value sits under the same key and must be ignored. It also makes the
        // key exist in the last case, where the result has to be an empty code and not the "esp"
        // loaded just before.
        Registry::WriteValue(Registry::Root::User, LanguageSettings::RegistryKey,
                             "/opt/other/Program", "ESP");
        if (!c.value.isEmpty())
            Registry::WriteValue(Registry::Root::User, LanguageSettings::RegistryKey,
                                 "/opt/tessaline/Tessaline", c.value);
        app_->LoadDatabaseSettings();
        EXPECT_EQ(app_->LanguageCode(), c.code);
        EXPECT_EQ(app_->LanguageOffset(), c.offset) << c.value.toStdString();
        IniFile ini(DataFolder() + "Tessaline.ini");
        ASSERT_TRUE(ini.Load());
        EXPECT_EQ(ini.ReadString("Centralisation", "StrLangue"), c.code);
    }

    // Without the key the language read before stays.
    Registry::WriteValue(Registry::Root::User, LanguageSettings::RegistryKey,
                         "/opt/tessaline/Tessaline", "ESP");
    // The first load takes in ESP, the second runs with the key gone. Unlike a key that lacks this
    // program's value, a missing key changes neither the code nor the offset.
    app_->LoadDatabaseSettings();
    Registry::DeleteKey(Registry::Root::User, LanguageSettings::RegistryKey);
    app_->LoadDatabaseSettings();
    EXPECT_EQ(app_->LanguageCode(), QStringLiteral("ESP"));
    EXPECT_EQ(app_->LanguageOffset(), 1000);
}

// Every start writes the language into Tessaline.ini; a file in code page 1252 (written by
// hand, or carried over) keeps its bytes.
TEST_F(TdmApplicationTest, AStartKeepsTheCodePage1252BytesOfTessalineIni) {
    const QString path = DataFolder() + "Tessaline.ini";
    // Bytes such as 0xE9 followed by a plain letter are not valid UTF-8, so decoding and rewriting
    // the file as UTF-8 would alter them. StrLangue is already empty, the value a start writes
    // here, so the file must come out byte for byte the same.
    const QByteArray bytes = "; Param\xE9tr\xE9 \xE0 la main\r\n[Centralisation]\r\n"
                             "StrLangue=\r\nSite=Si\xE8ge \x80 \x92Nord\x92.fdb\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    Connect();
    ASSERT_TRUE(app_->IsConnected());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    IniFile ini(path);
    ASSERT_TRUE(ini.Load());
    // 0x80 and 0x92 tell code page 1252 from ISO 8859-1: here they read as the euro sign and the
    // right single quote, where ISO 8859-1 would give control characters.
    EXPECT_EQ(ini.ReadString("Centralisation", "Site"),
              QString::fromUtf8("Si\xC3\xA8ge \xE2\x82\xAC \xE2\x80\x99Nord\xE2\x80\x99.fdb"));
}

TEST_F(TdmApplicationTest, SettingsCarryTheServerPrefixAndTheStoredPassword) {
    // The value is put in front of the data folder as it stands, so it has to bring its own
    // closing colon.
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal",
                         "127.0.0.1/3050:");
    QString user, password, folder;
    app_->GetDatabaseSettings(user, password, folder);
    EXPECT_EQ(user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(folder, "127.0.0.1/3050:" + DataFolder());
    // The password comes back still enciphered, and DecryptPassword then replaces it in place. A
    // caller that skips that step would hand the driver the wrong text.
    EXPECT_NE(password, QStringLiteral("masterkey"));
    app_->DecryptPassword(password);
    EXPECT_EQ(password, QStringLiteral("masterkey"));

    // Without any machine value the settings are empty and the folder is the data folder.
    Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
    // The three strings still hold the first call's results, so this also shows that the call
    // overwrites them rather than leaving old values.
    app_->GetDatabaseSettings(user, password, folder);
    EXPECT_TRUE(user.isEmpty());
    EXPECT_TRUE(password.isEmpty());
    EXPECT_EQ(folder, DataFolder());
}

TEST_F(TdmApplicationTest, FailedConnectionGivesTheDriversCodeAndText) {
    // With the file gone, attaching has to fail with a code and a text, and must not make a new,
    // empty database in its place.
    QFile::remove(DataFolder() + "Tessaline.fdb");
    QString error;
    const qint32 code = app_->ConnectApplicationDatabase(error);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(error.isEmpty());
    // The error text can reach the screen or a log, so the password must not be part of it.
    EXPECT_FALSE(error.contains("masterkey"));
    EXPECT_FALSE(app_->IsConnected());
    EXPECT_FALSE(QFile::exists(DataFolder() + "Tessaline.fdb")) << "never created by a program";
}

// The settings cannot be written: reading them raises; the connection says why instead, as a
// refusal the window shows.
TEST_F(TdmApplicationTest, UnwritableSettingsFileRaisesAndTheConnectionSaysWhy) {
    QDir(DataFolder()).removeRecursively();
    // DataFolder ends with a separator, which a file's path cannot have, so the last character is
    // dropped to put a plain file where the folder was.
    QFile blocker(DataFolder().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_THROW(app_->LoadDatabaseSettings(), TdmApplication::DataFolderError);
    QString error;
    // The exception does not leave this call: it becomes a code of its own, and the text handed
    // back is the same one that ConnectionRefusal keeps for later.
    EXPECT_EQ(app_->ConnectApplicationDatabase(error), TdmApplication::DataFolderRefused);
    EXPECT_EQ(app_->ConnectionRefusal(), error);
    EXPECT_TRUE(error.startsWith("Dossier de données refusé : " + DataFolder() + " ; lancez"))
        << error.toStdString();
    // The system's reason comes after the program's sentence, on a line of its own.
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.section('\n', 0, 0).endsWith(QString::fromUtf8("le service installé")));
    EXPECT_FALSE(app_->IsConnected());
    // Takes the blocking file away again, since no folder can be made at that path while it is
    // there.
    QFile::remove(DataFolder().chopped(1));
}

// ------------------------------------------------------------------ rights defaults

TEST_F(TdmApplicationTest, GroupRightsAreBroughtBackToTheDefaults) {
    Connect();
    // Two checks together prove the table equal to the defaults: the total of 66 rows exposes a
    // surplus row, and looking up each default by type and name exposes a missing or changed one.
    const auto expectDefaults = [&] {
        EXPECT_EQ(Count("select count(*) from GROUP_RIGHTS"), 27 + 17 + 22);
        for (qint32 type = 1; type <= 3; ++type)
            for (const auto& [key, value] : GetDefaultRights(type)) {
                QSqlQuery query(app_->cnxApplication());
                query.prepare("select RIGHT_VALUE from GROUP_RIGHTS where GROUP_ID=? and "
                              "RIGHT_NAME=?");
                query.addBindValue(type);
                query.addBindValue(key);
                ASSERT_TRUE(query.exec() && query.next()) << type << key.toStdString();
                EXPECT_EQ(query.value(0).toInt(), value) << type << key.toStdString();
            }
    };
    expectDefaults(); // the installed rows already are the defaults

    // One damage of each sort: a whole type missing, one wrong value, a row for group 5, which has
    // no defaults, and an empty table. The group 5 row would make the total 67, so syncing has to
    // delete as well as insert and update.
    const QStringList damages = {
        "delete from GROUP_RIGHTS where GROUP_ID=3", // a type with no row at all
        "update GROUP_RIGHTS set RIGHT_VALUE=15 where GROUP_ID=1 and RIGHT_NAME='events_show'",
        "insert into GROUP_RIGHTS (GROUP_ID,RIGHT_VALUE,RIGHT_NAME) values(5,1,'home_sites')",
        "delete from GROUP_RIGHTS",
    };
    // Each damage is done to the table as the previous round repaired it, so the cases need no new
    // installation.
    for (const QString& damage : damages) {
        Sql({damage});
        app_->SyncGroupRights();
        SCOPED_TRACE(damage.toStdString());
        expectDefaults();
    }
    // A type outside 1 to 3 gives an empty map, not an error.
    EXPECT_TRUE(GetDefaultRights(4).empty());
}

// ------------------------------------------------------------------ operators

TEST_F(TdmApplicationTest, DefaultOperatorIsTheAdministratorWithoutPassword) {
    Connect();
    // The list starts with a stale entry to show that a successful call replaces the contents
    // instead of appending to them.
    TextObjectList list = {{"stale", 99}};
    ASSERT_TRUE(app_->ListOperators(list));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].first, QStringLiteral("Administrateur"));
    EXPECT_EQ(list[0].second, 1);

    FicheOperateur record;
    ASSERT_TRUE(app_->LoadOperator(1, record));
    EXPECT_EQ(record.Id, 1);
    EXPECT_EQ(record.Type, 1);
    EXPECT_TRUE(record.EncipheredPassword.isEmpty());
    // -1 has all bits of the mask set.
    EXPECT_EQ(record.SectorMask, -1);
    EXPECT_TRUE(record.LinkedSite.isEmpty());
    EXPECT_EQ(app_->CountOperatorsWithPassword(), 0);
}

TEST_F(TdmApplicationTest, LoginAndLookupsKeepApostrophesAndOtherCharacters) {
    Connect();
    // The apostrophe would end an SQL literal if the name were pasted into a statement, and the
    // last character lies outside ISO 8859-1, so the name also has to be stored as Unicode.
    const QString name = QStringLiteral("O'Brien d'Ázúr 李");
    AddOperator(2, name, StoredPassword(name, "pa'ss"));
    AddOperator(3, "Martin", QVariant());

    EXPECT_TRUE(app_->OperatorExists(name));
    // Part of a name is not a match.
    EXPECT_FALSE(app_->OperatorExists("O'Brien"));
    // Pasted between quotes in a where clause, this text would make the condition true for all
    // rows; passed as a value it is merely a name that nobody has.
    EXPECT_FALSE(app_->OperatorExists("' or ''='"));
    EXPECT_TRUE(app_->CheckOperatorLogin(name, StoredPassword(name, "pa'ss")));
    EXPECT_FALSE(app_->CheckOperatorLogin(name, StoredPassword(name, "pass")));
    // The stored form binds the password to the name.
    EXPECT_FALSE(app_->CheckOperatorLogin(name, StoredPassword("Martin", "pa'ss")));
    // Martin's password is NULL in the table, and an empty text does not count as equal to it.
    EXPECT_FALSE(app_->CheckOperatorLogin("Martin", QString()));

    FicheOperateur record;
    record.Name = "untouched";
    // An unknown id returns false and leaves the caller's record as it was, so the result must be
    // checked before the record is used.
    EXPECT_FALSE(app_->LoadOperator(42, record));
    EXPECT_EQ(record.Name, QStringLiteral("untouched"));
    ASSERT_TRUE(app_->LoadOperator(2, record));
    EXPECT_EQ(record.Name, name);
    // Just the low four bits make the type: 530 is 512 + 16 + 2, so 530 & 15 gives 2 and the
    // higher bits must not show up in it.
    EXPECT_EQ(record.Type, 530 & 15);
    EXPECT_EQ(record.Code, QStringLiteral("1234"));
    EXPECT_EQ(record.SectorMask, 9);
    // The site was inserted as the number 7 and is read back as text.
    EXPECT_EQ(record.LinkedSite, QStringLiteral("7"));
    EXPECT_EQ(record.EncipheredPassword, StoredPassword(name, "pa'ss"));

    EXPECT_EQ(app_->GetOperatorSectors(2), 9);
    // An unknown operator has no sector bits at all, the opposite of the administrator's -1.
    EXPECT_EQ(app_->GetOperatorSectors(42), 0);

    TextObjectList list;
    ASSERT_TRUE(app_->ListOperators(list));
    ASSERT_EQ(list.size(), 3);
    // The expected order is that of the ids; sorted by name, Martin would come before O'Brien.
    EXPECT_EQ(list[1], qMakePair(name, 2));
    EXPECT_EQ(list[2].second, 3);
}

TEST_F(TdmApplicationTest, CountsNeitherNullNorEmptyPasswords) {
    Connect();
    AddOperator(2, "sans", QVariant());
    AddOperator(3, "vide", QString(""));
    AddOperator(4, "avec", StoredPassword("avec", "x"));
    // Four operators exist by now: the administrator and "sans" hold NULL, "vide" holds an empty
    // string, and "avec" alone counts.
    EXPECT_EQ(app_->CountOperatorsWithPassword(), 1);

    Sql({"update T_OPERATEURS_OPR set OPR_MDP='abc=' where OPR_ID=1"});
    EXPECT_EQ(app_->CountOperatorsWithPassword(), 2);
    ASSERT_TRUE(app_->ClearAdministratorPassword());
    EXPECT_EQ(app_->CountOperatorsWithPassword(), 1);
    // Clearing stores NULL, as in the installed row, and not an empty string. The check after it
    // shows that operator 4's password was left alone.
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=1 and OPR_MDP is null"), 1);
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=4 and OPR_MDP<>''"), 1);
}

TEST_F(TdmApplicationTest, OperatorEventsSettingsRoundTrip) {
    Connect();
    // Quotes and semicolons check that the text is stored as data, and the 5000 further characters
    // that it is not cut short.
    const QString settings = QStringLiteral("col1=1;col2='0';") + QString(5000, QChar(u'x'));
    ASSERT_TRUE(app_->SetOperatorEvents(1, settings));
    QString read;
    ASSERT_TRUE(app_->GetOperatorEvents(1, read));
    EXPECT_EQ(read, settings);
    EXPECT_FALSE(app_->GetOperatorEvents(77, read));
}

TEST_F(TdmApplicationTest, DeleteOperatorRemovesRowRightsAndColoursTogether) {
    Connect();
    AddOperator(2, "Martin", QVariant());
    AddOperator(3, "Durand", QVariant());
    // Operators 2 and 3 get matching rows, so a deletion that forgot to filter by operator would
    // show up in the counts for 3.
    Sql({"insert into RIGHTS (RIGHT_VALUE,OPERATOR_ID,RIGHT_NAME) values (6,2,'command_users')",
         "insert into RIGHTS (RIGHT_VALUE,OPERATOR_ID,RIGHT_NAME) values (6,3,'command_users')",
         "insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR) values (2, 102, 255)",
         "insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR) values (3, 102, 255)"});

    ASSERT_TRUE(app_->DeleteOperator(2));
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=2"), 0);
    EXPECT_EQ(Count("select count(*) from RIGHTS where OPERATOR_ID=2"), 0);
    EXPECT_EQ(Count("select count(*) from TJ_OPR_LIB where OPR_ID=2"), 0);
    EXPECT_EQ(Count("select count(*) from RIGHTS where OPERATOR_ID=3"), 1);

    // The last of the three deletions fails: nothing of the operator is gone.
    Sql({"create exception NO_DELETE 'refused'",
         "create trigger TJ_NO_DELETE for TJ_OPR_LIB before delete as begin "
         "if (old.OPR_ID = 3) then exception NO_DELETE; end"});
    // The trigger raises for operator 3's colour row alone. The counts of 1 that follow show that
    // the deletions already done were rolled back with the one that failed.
    EXPECT_FALSE(app_->DeleteOperator(3));
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=3"), 1);
    EXPECT_EQ(Count("select count(*) from RIGHTS where OPERATOR_ID=3"), 1);
    EXPECT_EQ(Count("select count(*) from TJ_OPR_LIB where OPR_ID=3"), 1);
}

TEST_F(TdmApplicationTest, SaveOperatorEventColoursReplacesAllOrNothing) {
    Connect();
    const qint64 before = Count("select count(*) from TJ_OPR_LIB where OPR_ID=1");
    ASSERT_GT(before, 0);

    // A repeated kind makes the second insert fail: the old rows all stay.
    const qint32 failed =
        app_->SaveOperatorEventColours(1, {{102, 255, "O"}, {105, 128, ""}, {102, 1, "N"}});
    EXPECT_NE(failed, 0);
    EXPECT_EQ(Count("select count(*) from TJ_OPR_LIB where OPR_ID=1"), before);

    // The negative colour must come back with its sign; read as an unsigned 32-bit number it would
    // be 0xFF000008. The empty third member is stored as NULL, as the count below checks.
    ASSERT_EQ(app_->SaveOperatorEventColours(1, {{102, 255, "O"}, {105, -16777208, ""}}), 0);
    EXPECT_EQ(Count("select count(*) from TJ_OPR_LIB where OPR_ID=1"), 2);
    EXPECT_EQ(Count("select OPR_LIB_COULEUR from TJ_OPR_LIB where OPR_ID=1 and LIB_EV_ID=105"),
              -16777208);
    EXPECT_EQ(Count("select count(*) from TJ_OPR_LIB where OPR_ID=1 and LIB_EV_ID=105 and "
                    "OPR_LIB_SON is null"),
              1);
    EXPECT_EQ(Count("select count(*) from TJ_OPR_LIB where OPR_ID=1 and OPR_LIB_SON='O'"), 1);

    // An empty list is a valid replacement: it removes all the operator's rows and returns 0 for
    // success. The rows under operator 0 are not part of it.
    ASSERT_EQ(app_->SaveOperatorEventColours(1, {}), 0);
    EXPECT_EQ(Count("select count(*) from TJ_OPR_LIB where OPR_ID=1"), 0);
    EXPECT_GT(Count("select count(*) from TJ_OPR_LIB where OPR_ID=0"), 0) << "presets stay";
}

// ------------------------------------------------------------------ sites

TEST_F(TdmApplicationTest, AddSiteReturnsTheStoredTimeStamp) {
    Connect();
    // One second of slack, so that a stored stamp with a coarser fraction than this clock does not
    // seem to lie before the call.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QDateTime stamped;
    // An invalid date asks for the database's own time, which is written back into the argument.
    // The caller needs it, since name and creation time together find the site again.
    ASSERT_TRUE(app_->AddSite("Siège d'Orléans", "S1234.FDB", stamped));
    ASSERT_TRUE(stamped.isValid());
    EXPECT_GE(stamped, before);
    QString file;
    EXPECT_GT(app_->FindSite(file, "Siège d'Orléans", stamped), 0);
    EXPECT_EQ(file, QStringLiteral("S1234.FDB"));

    // A valid date is stored as given and comes back unchanged, milliseconds included.
    const QDateTime given(QDate(2021, 3, 4), QTime(5, 6, 7, 890));
    QDateTime kept = given;
    ASSERT_TRUE(app_->AddSite("Annexe", "S77.FDB", kept));
    EXPECT_EQ(kept, given);
    QSqlQuery query(app_->cnxApplication());
    // Reads the column directly, because FindSite compares to the second and would not notice lost
    // milliseconds.
    ASSERT_TRUE(query.exec("select DATE_CREATION from SITES where BASE='S77.FDB'") && query.next());
    EXPECT_EQ(query.value(0).toDateTime(), given);
    EXPECT_EQ(app_->CountSites(), 2);
}

TEST_F(TdmApplicationTest, FindSiteMatchesNameAndCreationToTheSecond) {
    Connect();
    // Two sites of one name, 0.6 seconds apart but in different seconds, so the creation time
    // alone decides between them.
    QDateTime first(QDate(2020, 1, 2), QTime(10, 20, 30, 400));
    QDateTime second(QDate(2020, 1, 2), QTime(10, 20, 31, 0));
    ASSERT_TRUE(app_->AddSite("Usine", "S1.FDB", first));
    ASSERT_TRUE(app_->AddSite("Usine", "S2.FDB", second));

    struct Case {
        QString name;
        QDateTime creation;
        QString file; // empty: no site
    };
    // Fractions are cut off, not rounded: 30.999 still finds the site stored at 30.400, where
    // rounding would give 31 and the other file. Second 32 finds nothing, 1 February guards
    // against day and month being swapped for 2 January, and "usine" shows that case matters.
    for (const Case& c : {
             Case{"Usine", QDateTime(QDate(2020, 1, 2), QTime(10, 20, 30)), "S1.FDB"},
             Case{"Usine", QDateTime(QDate(2020, 1, 2), QTime(10, 20, 30, 999)), "S1.FDB"},
             Case{"Usine", QDateTime(QDate(2020, 1, 2), QTime(10, 20, 31, 500)), "S2.FDB"},
             Case{"Usine", QDateTime(QDate(2020, 1, 2), QTime(10, 20, 32)), ""},
             Case{"Usine", QDateTime(QDate(2020, 2, 1), QTime(10, 20, 30)), ""},
             Case{"usine", QDateTime(QDate(2020, 1, 2), QTime(10, 20, 30)), ""},
         }) {
        // The file name is filled in on a match alone, so a preset text shows whether a failed
        // search touched it.
        QString file = QStringLiteral("unchanged");
        const qint32 id = app_->FindSite(file, c.name, c.creation);
        if (c.file.isEmpty()) {
            EXPECT_EQ(id, 0) << c.creation.toString().toStdString();
            EXPECT_EQ(file, QStringLiteral("unchanged"));
        } else {
            EXPECT_GT(id, 0) << c.creation.toString().toStdString();
            EXPECT_EQ(file, c.file);
        }
    }
}

// Connect is left out on purpose. Calls that have a way to report failure return false, 0 or an
// error code and leave their output arguments alone; CountSites raises instead, since a count of 0
// would look like an empty table.
TEST_F(TdmApplicationTest, OperationsWithoutConnection) {
    try {
        app_->CountSites();
        FAIL() << "CountSites without a connection must raise";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Base applicative non connectée.");
    }
    TextObjectList list = {{"kept", 5}};
    EXPECT_FALSE(app_->ListOperators(list));
    EXPECT_EQ(list.size(), 1);
    QString text = "kept";
    EXPECT_FALSE(app_->CheckOperatorLogin("Administrateur", ""));
    EXPECT_FALSE(app_->OperatorExists("Administrateur"));
    EXPECT_FALSE(app_->GetOperatorEvents(1, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_FALSE(app_->SetOperatorEvents(1, "x"));
    EXPECT_FALSE(app_->DeleteOperator(2));
    EXPECT_FALSE(app_->ClearAdministratorPassword());
    QDateTime stamp;
    EXPECT_FALSE(app_->AddSite("a", "b", stamp));
    EXPECT_EQ(app_->FindSite(text, "a", QDateTime::currentDateTime()), 0);
    // Even an empty list, which succeeds when connected, must report an error here.
    EXPECT_NE(app_->SaveOperatorEventColours(1, {}), 0);
}

// ------------------------------------------------------------------ installed catalogue

TEST_F(TdmApplicationTest, EventCatalogueServesEveryNamedCodeAndFitsTheEventTable) {
    Connect();
    std::set<int> codes;
    QSqlQuery query(app_->cnxApplication());
    ASSERT_TRUE(query.exec("select LIB_EV_ID, LIB_NUM_EV, LIB_NOM_EV, LIB_NOM_ACT, "
                           "LIB_NOM_EV_ESP, LIB_NOM_ACT_ESP, LIB_AFFICHE, LIB_INDICE_1, "
                           "LIB_INDICE_2, LIB_INDICE_3 from T_EVENEMENTS_LIB"));
    // The list is checked both ways: each index column must hold one of these words, and each word
    // must be used by at least one row. The empty string stands for an unused index and also
    // matches NULL, which reads as an empty text.
    const QStringList keywords = {"",       "JXR",     "MOD",      "UTIL",    "OPERAT",   "LECT",
                                  "CLAV",   "IDENTIF", "SEUIL",    "SENS",    "LIST",     "ZONE",
                                  "HORL_U", "HORL_A",  "FAM",      "FERIE",   "GRP_LECT", "SOC",
                                  "CPT",    "NB_MOD",  "GRP_SORT", "GRP_ASC", "VERSION"};
    std::set<QString> used;
    // The callback runs for each row, and the result is checked so that a read that broke off is
    // not taken for a complete catalogue.
    EXPECT_TRUE(QueryRows::Read(query, [&] {
        const int code = query.value(0).toInt();
        codes.insert(code);
        // Columns 2 to 5 are the four name columns; the even ones, 2 and 4, are LIB_NOM_EV and its
        // Spanish counterpart.
        for (int column = 2; column <= 5; ++column) {
            const QString name = query.value(column).toString();
            // Names land in the 32-character ISO 8859-1 columns of the site's event table.
            EXPECT_LE(name.size(), 32) << code;
            // toLatin1 cannot keep a character outside ISO 8859-1, so such a name would differ
            // after the round trip.
            EXPECT_EQ(QString::fromLatin1(name.toLatin1()), name) << code;
            // Refusal details and identifier types land in 16-character ASCII columns.
            if (code < 100 && column % 2 == 0) {
                EXPECT_LE(name.size(), 16) << code;
                EXPECT_FALSE(name.isEmpty()) << code;
                for (const QChar c : name)
                    EXPECT_LT(c.unicode(), 0x80) << code;
            }
        }
        if (code > 100) {
            // The hundreds of the code give its number: 317 has to carry 3.
            EXPECT_EQ(query.value(1).toInt(), code / 100) << code;
            EXPECT_FALSE(query.value(2).toString().isEmpty()) << code;
            EXPECT_FALSE(query.value(4).toString().isEmpty()) << code;
        }
        for (int column = 7; column <= 9; ++column) {
            EXPECT_TRUE(keywords.contains(query.value(column).toString())) << code;
            used.insert(query.value(column).toString());
        }
    })) << QueryRows::Error(query).toStdString();
    // The codes that must exist, in four ranges. The check runs one way, so the catalogue may hold
    // further codes without failing.
    std::set<int> named;
    for (int code = 1; code <= 33; ++code)
        named.insert(code);
    for (int code = 96; code <= 99; ++code)
        named.insert(code);
    for (int code = 101; code <= 125; ++code)
        named.insert(code);
    for (int code = 305; code <= 328; ++code)
        named.insert(code);
    for (int code : named)
        EXPECT_TRUE(codes.count(code)) << "missing event code " << code;
    for (const QString& keyword : keywords)
        EXPECT_TRUE(used.count(keyword)) << "no row uses " << keyword.toStdString();

    // The history filter's access-point events and the connection events.
    EXPECT_GT(Count("select count(*) from T_EVENEMENTS_LIB where (LIB_INDICE_1 = 'UTIL') AND "
                    "(LIB_INDICE_2 = 'LECT')"),
              0);
    EXPECT_EQ(Count("select count(*) from T_EVENEMENTS_LIB where LIB_EV_ID in (317, 318) and "
                    "LIB_INDICE_2='JXR'"),
              2);
    // Operator 1 sees every kind above 100.
    EXPECT_EQ(Count("select count(*) from T_EVENEMENTS_LIB where LIB_EV_ID > 100"),
              Count("select count(*) from TJ_OPR_LIB where OPR_ID = 1"));
}

} // namespace
