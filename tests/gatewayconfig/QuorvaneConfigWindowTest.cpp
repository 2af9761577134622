/*
 * Runs the configuration window end to end: it is opened on a private data folder and registry
 * root, its edits are filled in, the save button is clicked and the stored values, message boxes
 * and tool runs are compared. The window loads its fields from Tessaline.ini and from the
 * DatabaseLocal registry value. A save first checks the account and the supervision hosts, then
 * asks for confirmation, writes both places, stops and disables the database service and changes
 * the administrator's password. Failures after the confirmation are shown in boxes and do not stop
 * the rest, and the window then closes; a refusal before it, or the answer No, leaves the window
 * open.
 */
#include "common/platform/IniFile.h"
#include "common/platform/MessageSink.h"
#include "gateway/config/QuorvaneConfigTexts.h"
#include "gateway/config/TForm_QuorvaneTessaline.h"
#include "tests/gatewayconfig/ConfigFixture.h"
#include "tests/support/ProgramPort.h"
#include "tests/support/RecordingProcessLauncher.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

// The expected wording is spelled out here instead of being taken from the form, so that a changed
// text makes a test fail. Error boxes start with one of these prefixes and go on with the detail.
const QString IniReadError = QStringLiteral("Erreur lors du chargement du fichier .ini :\n");
const QString PortWriteError =
    QStringLiteral("Erreur lors de l'écriture du port dans la base de registre :\n");
const QString Confirmation = QStringLiteral("Etes-vous sûr(e) de vouloir activer Quorvane ?");

class QuorvaneConfigWindowTest : public ConfigFixture {
protected:
    // The base set-up goes first, since it makes the temporary folder and the tools key. The data
    // folder ends with a slash because file names are appended to it directly.
    void SetUp() override {
        ConfigFixture::SetUp();
        dataFolder_ = folder_.filePath("data") + "/";
        QDir().mkpath(dataFolder_);
    }

    // The file is loaded before it is changed, so successive calls add keys instead of replacing
    // each other. Loading must also succeed when there is no file yet, as on the first call.
    void WriteIni(const QString& section, const QString& key, const QString& value) {
        IniFile ini(dataFolder_ + "Tessaline.ini");
        ASSERT_TRUE(ini.Load());
        ini.WriteString(section, key, value);
        ASSERT_TRUE(ini.Save());
    }
    // A fresh object reads the file from disk each time. The default stands for a missing key,
    // which an empty text could not be told from.
    QString ReadIni(const QString& section, const QString& key) const {
        IniFile ini(dataFolder_ + "Tessaline.ini");
        EXPECT_TRUE(ini.Load());
        return ini.ReadString(section, key, "<absent>");
    }
    static void WriteDatabaseLocal(const QString& value) {
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                         "DatabaseLocal", value));
    }
    static QString DatabaseLocal() {
        return Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal",
                                    "<absent>");
    }

    // Files and registry values must be in place before this call, because the window shows what
    // it finds on opening. A second call destroys the former window, so a reference returned
    // earlier must no longer be used. Here too the root flag is given, not taken from the account
    // of the run.
    TForm_QuorvaneTessaline& Open(bool root = true) {
        TForm_QuorvaneTessaline::Options options;
        options.dataFolder = dataFolder_;
        options.runningAsRoot = root;
        options.passwordChange = Changer();
        form_ = std::make_unique<TForm_QuorvaneTessaline>(messages_, launcher_, options);
        form_->show();
        return *form_;
    }
    // The answer is queued before the click because the whole save, with its boxes, takes place
    // inside the click. When a refusal comes before the question, the answer is simply not asked
    // for.
    void ClickSave(bool answerYes) {
        messages_.ScriptAnswer(answerYes ? MessageAnswer::Yes : MessageAnswer::No);
        QTest::mouseClick(form_->Button_Enregistrer, Qt::LeftButton);
    }

    QString dataFolder_;
    // The database port of the saves that run the password change: one nobody listens on, so
    // that a server of this machine (an installed suite's instance) changes no verdict.
    const QString serverPort_ = QString::number(test::ProgramPort());
    RecordingMessageSink messages_;
    RecordingProcessLauncher launcher_;
    // Declared last so that it is destroyed first, while the message sink and the launcher it was
    // given still exist.
    std::unique_ptr<TForm_QuorvaneTessaline> form_;
};

TEST_F(QuorvaneConfigWindowTest, ShowsItsControlsAndTexts) {
    auto& form = Open();
    EXPECT_EQ(form.windowTitle(), "Configuration Quorvane Tessaline");
    EXPECT_EQ(form.EditLabel(form.LabeledEdit_PortBaseDonnees),
              "Port de connexion base de données");
    EXPECT_EQ(form.EditLabel(form.LabeledEdit_PortQuorvane), "Port de connexion serveur Quorvane");
    EXPECT_EQ(form.EditLabel(form.LabeledEdit_AdresseIpMirasys),
              "Adresse IP serveur vidéo Mirasys");
    EXPECT_EQ(form.EditLabel(form.LabeledEdit_PortMirasys), "Port de connexion vidéo Mirasys");
    EXPECT_EQ(form.CheckBox1->text(), "Activer messages d'avertissements");
    EXPECT_EQ(form.Button_Enregistrer->text(), "Enregistrer");
    // The form itself is on screen, so a false answer here means that the list is hidden on its
    // own account.
    EXPECT_FALSE(form.ListBoxConfigQuorvane->isVisible());
    EXPECT_EQ(form.ListBoxConfigQuorvane->count(), 5);
    EXPECT_EQ(form.Text(QuorvaneConfigTexts::Confirmation), Confirmation);
    EXPECT_EQ(form.Text(QuorvaneConfigTexts::PortReadError),
              "Erreur lors de la lecture du port dans la base de registre :\n");
    // The focus chain closes on itself: the tab key leads from the save button back to the first
    // edit.
    EXPECT_EQ(form.Button_Enregistrer->nextInFocusChain(), form.LabeledEdit_PortBaseDonnees);
    // Nothing read: the box keeps its ticked design value, nothing is shown.
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(QuorvaneConfigWindowTest, PortEditsTakeAtMostFiveDigits) {
    auto& form = Open();
    // Five digits still allow a number such as 70000, so this limit does not replace the range
    // check made when saving.
    for (QLineEdit* edit : {form.LabeledEdit_PortBaseDonnees, form.LabeledEdit_PortQuorvane,
                            form.LabeledEdit_PortMirasys}) {
        edit->clear();
        // Typed key by key, so that each one meets the edit's filter: the letter, the dash and the
        // space are dropped, 1 to 5 are kept, and 6, 7 and 8 exceed the length.
        QTest::keyClicks(edit, "12a-3 45678");
        EXPECT_EQ(edit->text(), "12345") << qPrintable(edit->objectName());
    }
    form.LabeledEdit_AdresseIpMirasys->clear();
    QTest::keyClicks(form.LabeledEdit_AdresseIpMirasys, "video.local");
    EXPECT_EQ(form.LabeledEdit_AdresseIpMirasys->text(), "video.local");
}

TEST_F(QuorvaneConfigWindowTest, LoadsTheSettingsAndSavingUnchangedWritesThemBack) {
    WriteIni("Frontal", "SupervPort", "4000");
    // The opposite of the box's ticked design value, so that an unticked box proves the key was
    // read.
    WriteIni("Frontal", "SupervMesg", "0");
    WriteIni("Video", "VideoPort", "5001");
    WriteIni("Video", "VideoIp", "10.0.0.9");
    // A key with no field in the window. The save has to carry it over, or a site would lose
    // settings that belong to other programs.
    WriteIni("Centralisation", "DatabasePath", "/data/sites/");
    WriteDatabaseLocal("host/3050:");
    auto& form = Open();
    EXPECT_EQ(form.LabeledEdit_PortQuorvane->text(), "4000");
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.LabeledEdit_PortMirasys->text(), "5001");
    EXPECT_EQ(form.LabeledEdit_AdresseIpMirasys->text(), "10.0.0.9");
    EXPECT_EQ(form.LabeledEdit_PortBaseDonnees->text(), "3050");
    EXPECT_EQ(form.DatabaseLocation(), "host/3050:");

    ClickSave(true);
    EXPECT_EQ(ReadIni("Frontal", "SupervMesg"), "0");
    EXPECT_EQ(ReadIni("Frontal", "SupervPort"), "4000");
    EXPECT_EQ(ReadIni("Video", "VideoPort"), "5001");
    EXPECT_EQ(ReadIni("Video", "VideoIp"), "10.0.0.9");
    EXPECT_EQ(ReadIni("Centralisation", "DatabasePath"), "/data/sites/");
    EXPECT_EQ(DatabaseLocal(), "host/3050:");
    // The question is the only box: neither a write nor a tool run had a failure to tell.
    EXPECT_EQ(messages_.Texts(), QStringList{Confirmation});
    EXPECT_FALSE(form.isVisible());
}

TEST_F(QuorvaneConfigWindowTest, AnsweringNoWritesNothingAndRunsNothing) {
    WriteDatabaseLocal("host/3050:");
    auto& form = Open();
    form.LabeledEdit_PortBaseDonnees->setText("3051");
    form.LabeledEdit_PortQuorvane->setText("4000");
    ClickSave(false);
    // The file did not exist before the click, so its absence shows that not even an empty one was
    // created.
    EXPECT_FALSE(QFile::exists(dataFolder_ + "Tessaline.ini"));
    EXPECT_EQ(DatabaseLocal(), "host/3050:");
    EXPECT_TRUE(launcher_.Runs().empty());
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].kind, MessageKind::Question);
    EXPECT_EQ(messages_.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(QuorvaneConfigWindowTest, YesWritesTheFourKeysAndThePortThenRunsTheThreeTools) {
    WriteDatabaseLocal("host/3050:");
    auto& form = Open(false);
    // Replaces the 3050 that was loaded. The server name in front of it is not shown in this edit
    // and must come through the save unchanged.
    form.LabeledEdit_PortBaseDonnees->setText(serverPort_);
    form.LabeledEdit_PortQuorvane->setText("4000");
    form.LabeledEdit_AdresseIpMirasys->setText("10.1.2.3");
    form.LabeledEdit_PortMirasys->setText("5000");
    ClickSave(true);

    EXPECT_EQ(ReadIni("Frontal", "SupervPort"), "4000");
    // The box was not touched: its ticked design value is written as 1.
    EXPECT_EQ(ReadIni("Frontal", "SupervMesg"), "1");
    EXPECT_EQ(ReadIni("Video", "VideoIp"), "10.1.2.3");
    EXPECT_EQ(ReadIni("Video", "VideoPort"), "5000");
    EXPECT_EQ(DatabaseLocal(), "host/" + serverPort_ + ":");

    // The location names "host", yet the password change is expected on the local host: only the
    // port is taken from the saved value. This also shows that the port is written before the
    // change is made, since the new one is used.
    ExpectThreeRuns(launcher_.Runs(), false, "Korval", "plumtiger", "MIPLUDOX",
                    serverPort_.toInt());
    EXPECT_EQ(messages_.Texts(), QStringList{Confirmation});
    EXPECT_FALSE(form.isVisible());
}

TEST_F(QuorvaneConfigWindowTest, ADatabaseLocalWithoutServerIsLeftAsItWasAndTold) {
    // In the row where both texts are empty the server is what the message complains about, so the
    // location is checked before the port. The last row is a port of five digits that the edit
    // accepts and the save refuses.
    const struct {
        const char* stored; // nullptr: no value
        const char* port;
        const char* says;
    } cases[] = {
        {nullptr, "3051", "ne nomme aucun serveur"}, {"", "", "ne nomme aucun serveur"},
        {"host:", "3051", "ne nomme aucun serveur"}, {"host/3050:", "", "est vide"},
        {"host/3050:", "70000", "entre 1 et 65535"},
    };
    for (const auto& c : cases) {
        // Starts each case without a DatabaseLocal value, which the first row relies on, and puts
        // back the tool paths that go with the file.
        ResetMachineRoot();
        if (c.stored)
            WriteDatabaseLocal(c.stored);
        messages_.Clear();
        Open();
        form_->LabeledEdit_PortBaseDonnees->setText(c.port);
        ClickSave(true);
        // A missing value must stay missing and an empty one empty: the refused port must not
        // create or rewrite anything.
        EXPECT_EQ(DatabaseLocal(), c.stored ? c.stored : "<absent>") << c.stored;
        // The question comes first, then the single error box for the port.
        ASSERT_EQ(messages_.Messages().size(), 2u) << c.stored;
        EXPECT_EQ(messages_.Messages()[1].kind, MessageKind::Error);
        EXPECT_TRUE(messages_.Messages()[1].text.startsWith(PortWriteError));
        EXPECT_TRUE(messages_.Messages()[1].text.contains(QString::fromUtf8(c.says)))
            << qPrintable(messages_.Messages()[1].text);
        // The rest of the saving went on.
        EXPECT_EQ(ReadIni("Frontal", "SupervMesg"), "1");
        // Neither record is cleared between cases, so the totals grow from row to row. What must
        // hold is two runs for each password change: six runs go with three changes.
        EXPECT_EQ(launcher_.Runs().size() % 2, 0u);
        EXPECT_EQ(launcher_.Runs().size() / 2, changes_.size());
        EXPECT_FALSE(form_->isVisible());
    }
}

TEST_F(QuorvaneConfigWindowTest, AnIniThatCannotBeReadKeepsTheDesignValuesAndSkipsThePort) {
    WriteDatabaseLocal("host/3050:");
    QDir().mkpath(dataFolder_ + "Tessaline.ini"); // a folder in the file's place
    auto& form = Open();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(
        messages_.Messages()[0].text.startsWith(IniReadError + dataFolder_ + "Tessaline.ini : "));
    EXPECT_TRUE(messages_.Messages()[0].text.endsWith("\n"));
    EXPECT_TRUE(form.CheckBox1->isChecked());
    // The registry does hold port 3050, but loading stops at the unreadable settings file, before
    // the database location is read. An empty edit and a single box are the result.
    EXPECT_EQ(form.LabeledEdit_PortBaseDonnees->text(), "");
}

TEST_F(QuorvaneConfigWindowTest, WriteFailuresShowTheirBoxesAndTheSavingGoesOn) {
    WriteDatabaseLocal("host/3050:");
    auto& form = Open();
    form.LabeledEdit_PortBaseDonnees->setText("3051");
    // The settings file and the machine root both become impossible to write.
    QDir().mkpath(dataFolder_ + "Tessaline.ini");
    // Kept so that it can be put back: the variable belongs to the whole process, and later tests
    // would otherwise look for their registry under the blocked path.
    const QByteArray registryDir = qgetenv("TESSALINE_REGISTRY_DIR");
    QFile blocker(folder_.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through a regular file, so no folder can be created there, whichever account
    // runs the test.
    qputenv("TESSALINE_REGISTRY_DIR", QFile::encodeName(blocker.fileName() + "/registry"));
    ClickSave(true);
    // Must be asked before the variable is put back, because the path follows it and the expected
    // message names the blocked one.
    const QString machineRoot = Registry::RootFile(Registry::Root::Machine);
    // From here on the registry is the readable one again, which the DatabaseLocal check below and
    // the fixture's TearDown need.
    qputenv("TESSALINE_REGISTRY_DIR", registryDir);

    const QStringList texts = messages_.Texts();
    // The question, the settings file and the port are certain to have a box. The report of the
    // runs is read only if there is a fourth.
    ASSERT_GE(texts.size(), 3);
    // The save reads the file before it writes it, so the failure carries the loading text.
    EXPECT_TRUE(texts[1].startsWith("Erreur lors du chargement du fichier .ini :\n" + dataFolder_ +
                                    "Tessaline.ini : "));
    EXPECT_EQ(texts[2], PortWriteError + machineRoot + " : écriture impossible\n");
    // The tools key was out of reach as well, so the runs took the default places: each of the
    // two was made, or reported on its own line when this machine lacks the tool. The password
    // change was made but cannot be kept in the machine root either, and says so.
    const QString report = texts.size() > 3 ? texts[3] : QString();
    EXPECT_EQ(changes_.size(), 1u);
    EXPECT_EQ(report.count("non enregistré"), 1);
    // The heading ends with one line break and the entries are parted by one each, so the count is
    // the number of entries, and taking 1 off leaves out the password entry. With both tools
    // present: 2 runs, 1 break, 2 + 1 - 1 = 2. With neither: 0 runs, 3 breaks, 0 + 3 - 1 = 2.
    EXPECT_EQ(launcher_.Runs().size() + report.count('\n') - 1, 2u) << qPrintable(report);
    EXPECT_EQ(DatabaseLocal(), "host/3050:");
    EXPECT_FALSE(form.isVisible());
}

TEST_F(QuorvaneConfigWindowTest,
       RefusedElevationAndARefusedPasswordChangeAreToldInOneBoxBeforeClosing) {
    WriteDatabaseLocal("host/3050:");
    // One result for the stop and one for the disable: the second is still tried, and elevation
    // asked for again, after the first was refused.
    launcher_.ScriptResult(RecordingProcessLauncher::Ended(126));
    launcher_.ScriptResult(RecordingProcessLauncher::Ended(126));
    answers_ << "Your user name and password are not defined. Ask your database "
                "administrator to set up a Firebird login.";
    auto& form = Open(false);
    form.LabeledEdit_PortBaseDonnees->setText(serverPort_);
    form.CheckBox1->setChecked(false);
    ClickSave(true);

    EXPECT_EQ(ReadIni("Frontal", "SupervMesg"), "0");
    // The port stays written although the password change failed: the save does not undo what it
    // has already stored.
    EXPECT_EQ(DatabaseLocal(), "host/" + serverPort_ + ":");
    EXPECT_EQ(launcher_.Runs().size(), 2u);
    ASSERT_EQ(messages_.Messages().size(), 2u);
    const auto& box = messages_.Messages()[1];
    EXPECT_EQ(box.kind, MessageKind::Error);
    // One heading, then one line for each failure in the order of the steps. The server's own
    // words are shown as they came, after the purpose of the step.
    EXPECT_EQ(box.text,
              "Les opérations suivantes n'ont pas abouti :\n"
              "Arrêt du serveur de base de données Korval : élévation refusée (" +
                  pkexec_ +
                  ", code 126)\n"
                  "Désactivation du serveur de base de données Korval : élévation refusée (" +
                  pkexec_ +
                  ", code 126)\n"
                  "Changement du mot de passe de l'administrateur SYSDBA de la base de données "
                  ": Your user name and password are not defined. Ask your database "
                  "administrator to set up a Firebird login.");
    EXPECT_FALSE(form.isVisible());
}

// The installed set-up in a private root, as the installer leaves it: the data folder its
// service account's (nobody stands for it), shared with the group (nogroup stands for
// tessaline; setgid, 2770), `Tessaline.ini` last rewritten by an operator of the group (daemon),
// 0660; the machine settings root's and the group's, 0640. Run as root, as the README says,
// "Enregistrer" writes both: the settings file as the folder's owner writes it (root never
// writes an operator's file), the machine settings keeping their owner, group and mode.
TEST_F(QuorvaneConfigWindowTest, SavesAsRootInTheInstalledLayout) {
    // Only root may give files away, so under another account the layout cannot be built and the
    // test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the files to other accounts";
    // The operator's account differs from the service's so that the owner found after the save
    // tells who wrote the settings file.
    const uid_t service = 65534, operatorAccount = 1;
    const gid_t group = 65534;
    const QByteArray data = QFile::encodeName(dataFolder_);
    const QByteArray ini = QFile::encodeName(dataFolder_ + "Tessaline.ini");
    const QByteArray machine = QFile::encodeName(Registry::RootFile(Registry::Root::Machine));
    // A temporary folder is made for its owner alone. Without this the service account could not
    // pass through it to reach the data folder, and the settings file could not be written in its
    // name.
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
    // Both files are created before the accounts are handed out, while the test still owns
    // everything. This key has no field and serves to show that the rewrite keeps it.
    WriteIni("Centralisation", "DatabaseSite", "S1.FDB");
    WriteDatabaseLocal("127.0.0.1/3051:");
    ASSERT_EQ(::chown(data.constData(), service, group), 0);
    ASSERT_EQ(::chmod(data.constData(), 02770), 0);
    ASSERT_EQ(::chown(ini.constData(), operatorAccount, group), 0);
    ASSERT_EQ(::chmod(ini.constData(), 0660), 0);
    ASSERT_EQ(::chown(machine.constData(), 0, group), 0);
    ASSERT_EQ(::chmod(machine.constData(), 0640), 0);

    auto& form = Open();
    form.LabeledEdit_PortBaseDonnees->setText(serverPort_);
    form.LabeledEdit_PortQuorvane->setText("4000");
    ClickSave(true);

    EXPECT_EQ(messages_.Texts(), QStringList{Confirmation});
    EXPECT_EQ(ReadIni("Frontal", "SupervPort"), "4000");
    // The file had no such key, so the window showed the default, the local host alone, and saving
    // wrote it out.
    EXPECT_EQ(ReadIni("Frontal", "SupervAllow"), "127.0.0.1");
    EXPECT_EQ(ReadIni("Centralisation", "DatabaseSite"), "S1.FDB");
    EXPECT_EQ(DatabaseLocal(), "127.0.0.1/" + serverPort_ + ":");
    struct stat st {};
    ASSERT_EQ(::stat(ini.constData(), &st), 0);
    // The owner went from the operator to the service account, while the group and the mode below
    // stay as they were. Had root written the file in its own name, the owner would be 0.
    EXPECT_EQ(st.st_uid, service);
    EXPECT_EQ(st.st_gid, group);
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky, so an extra special bit would fail the check too.
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    ASSERT_EQ(::stat(machine.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, group);
    // The group's read bit has to survive the rewrite, or the accounts of the group could no
    // longer read the machine settings.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(form.isVisible());
}

// Under another account than the machine settings' owner (here the settings are nobody's and
// this is root), "Enregistrer" names the account to run under and writes nothing, asks nothing
// and runs nothing; the window stays open.
TEST_F(QuorvaneConfigWindowTest, AnotherAccountThanTheMachineSettingsOwnerIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the machine settings to another account";
    WriteDatabaseLocal("host/3050:");
    const QString machine = Registry::RootFile(Registry::Root::Machine);
    // Done after the value is written, as the refusal rests on who owns the file at the time of
    // the save.
    ASSERT_EQ(::chown(QFile::encodeName(machine).constData(), 65534, 65534), 0);
    auto& form = Open();
    form.LabeledEdit_PortBaseDonnees->setText("3051");
    form.LabeledEdit_PortQuorvane->setText("4000");
    // Yes is queued but never asked for: the account is checked before the question, so the error
    // is the only message.
    ClickSave(true);

    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.Messages()[0].text,
              "QuorvaneConfig enregistre sous le compte nobody (65534), qui tient les réglages de "
              "la machine (" +
                  machine + ") : le relancer sous ce compte. Rien n'a été écrit.");
    // The settings file sits in a folder this account can write, so its absence shows that the
    // refusal covers both places and not just the registry.
    EXPECT_FALSE(QFile::exists(dataFolder_ + "Tessaline.ini"));
    EXPECT_EQ(DatabaseLocal(), "host/3050:");
    EXPECT_TRUE(launcher_.Runs().empty());
    EXPECT_TRUE(changes_.empty());
    // Left open with the edits in it, unlike a save that met failures after the confirmation,
    // which closes the window.
    EXPECT_TRUE(form.isVisible());
}

// The supervision hosts the gateway takes connections from, `[Frontal] SupervAllow`: shown as
// the gateway reads them (an upgraded site without the key: the local host alone), written as
// typed, a blank list as the local host; a list with an entry that is not an IPv4 address is
// refused with a box naming it, before the question, and nothing is written.
TEST_F(QuorvaneConfigWindowTest, TheSupervisionHostsAreReadAndWrittenByTheGatewaysRules) {
    // The "typed" row shows that an empty stored list is displayed as the local host, and that
    // blanks at both ends are trimmed while the semicolon is kept. In the last row the list splits
    // at commas and spaces into three entries: the first is an address, a word is not, and neither
    // is one whose last part is 300, above 255.
    const struct {
        const char* name;
        const char* stored; // nullptr: no key
        const char* shown;
        const char* typed;   // nullptr: left as shown
        const char* written; // nullptr: refused, the file keeps what it held
        const char* unreadable;
    } cases[] = {
        {"upgraded site", nullptr, "127.0.0.1", nullptr, "127.0.0.1", ""},
        {"kept", "127.0.0.1, 192.0.2.10", "127.0.0.1, 192.0.2.10", nullptr, "127.0.0.1, 192.0.2.10",
         ""},
        {"typed", "", "127.0.0.1", " 192.0.2.10;192.0.2.11 ", "192.0.2.10;192.0.2.11", ""},
        {"blank", "192.0.2.10", "192.0.2.10", "  ", "127.0.0.1", ""},
        {"host name", "192.0.2.10", "192.0.2.10", "192.0.2.11, supervision 10.0.0.300", nullptr,
         "supervision, 10.0.0.300"},
    };
    WriteDatabaseLocal("host/3050:");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the key saved by the case before would remain, and a row that stores
        // nothing would not start without the key.
        QFile::remove(dataFolder_ + "Tessaline.ini");
        WriteIni("Frontal", "SupervPort", "4000");
        if (c.stored)
            WriteIni("Frontal", "SupervAllow", c.stored);
        messages_.Clear();
        auto& form = Open();
        EXPECT_EQ(form.LabeledEdit_PostesSupervision->text(), c.shown);
        EXPECT_EQ(form.EditLabel(form.LabeledEdit_PostesSupervision),
                  QString::fromUtf8("Postes de supervision autorisés (adresses IPv4)"));
        if (c.typed)
            form.LabeledEdit_PostesSupervision->setText(c.typed);
        // The launcher keeps the runs of earlier cases, so a refusal is shown by an unchanged
        // total and not by an empty record.
        const size_t runsBefore = launcher_.Runs().size();
        ClickSave(true);
        if (c.written) {
            // For the upgraded site the key appears although nobody typed anything: a save writes
            // what is shown.
            EXPECT_EQ(ReadIni("Frontal", "SupervAllow"), c.written);
            EXPECT_EQ(messages_.Texts(), QStringList{Confirmation});
            EXPECT_FALSE(form.isVisible());
        } else {
            // The refused list must not reach the file, not even its one readable entry.
            EXPECT_EQ(ReadIni("Frontal", "SupervAllow"), c.stored ? c.stored : "<absent>");
            ASSERT_EQ(messages_.Messages().size(), 1u);
            EXPECT_EQ(messages_.Messages()[0].kind, MessageKind::Error);
            // The message ends with the unreadable entries alone, joined by a comma and a space;
            // the valid one is not named.
            EXPECT_TRUE(messages_.Messages()[0].text.endsWith(c.unreadable))
                << messages_.Messages()[0].text.toStdString();
            EXPECT_EQ(launcher_.Runs().size(), runsBefore);
            EXPECT_TRUE(form.isVisible());
        }
    }
}

} // namespace
} // namespace tess
