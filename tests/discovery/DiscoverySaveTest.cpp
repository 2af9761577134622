// What the controller search writes into the open site database when it closes: controller
// rows created or brought up to date, the identification rows, and the site's CONNEXION row.
#include "workstation/commands/DiscoverySave.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/commands/FindCentralesTexts.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tess::test {
namespace {

// Saves lists of found controllers into the fixture's open site database, then reads the tables
// back with plain SQL. Each save goes through DiscoverySave with the test's current options, and
// questions are answered from a recording sink, whose answers must be scripted beforehand in the
// order the questions come. Controllers are written to CENTRALES, then IDENTIFICATION is filled,
// and CONNEXION comes last with its monitoring flags. Rows made here differ by number, which also
// sets the address: number 3 gets 192.168.1.103.
DiscoveryRow Row(int number, const QString& model = QStringLiteral("6150")) {
    DiscoveryRow row;
    row.model = model;
    row.version = QStringLiteral("1.002");
    row.number = QString::number(number);
    row.dhcp = QStringLiteral("NON");
    row.port = QStringLiteral("1025");
    row.ip = QStringLiteral("192.168.1.%1").arg(100 + number);
    row.mask = QStringLiteral("255.255.255.0");
    row.gateway = QStringLiteral("192.168.1.1");
    row.dns = QString();
    return row;
}

class DiscoverySaveTest : public OpenSiteFixture {
protected:
    void SetUp() override {
        OpenSiteFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check is what
        // stops here when no site is open.
        ASSERT_FALSE(HasFatalFailure());
        options_.pcAddress = QStringLiteral("192.168.1.20");
        options_.siteCode = QStringLiteral("4321");
        // The quote would break any statement that pasted the code into its SQL text unescaped.
        options_.operatorCode = QStringLiteral("12'4");
    }

    // Reads options_ at the time of the call, so a test changes them before saving.
    void Save(const QList<DiscoveryRow>& rows) {
        DiscoverySave(Site(), sink_).SaveFoundControllers(rows, options_);
    }

    // The named columns of a row, joined by "|", one-letter columns trimmed.
    QString Values(const QString& table, const QString& columns, const QString& key, int number) {
        QSqlQuery q(Db().Connection());
        // Names of columns and tables cannot be bound, so they are put into the text; only the
        // number is a bound value.
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns, table, key));
        q.addBindValue(number);
        if (!q.exec() || !q.next())
            return QStringLiteral("<none>");
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString().trimmed();
        return values.join('|');
    }
    // The third and fourth values are ten letters, one for each controller number: "ONONNNNNNN"
    // marks controllers 1 and 3.
    QString Connexion() {
        QSqlQuery q(Db().Connection());
        if (!q.exec(
                "SELECT RESEAU, DEMARRAGE, CENT_TCP_IP, MONIT_CENT, MONIT_SERV FROM CONNEXION") ||
            !q.next())
            return QStringLiteral("<none>");
        QStringList values;
        for (int i = 0; i < 5; ++i)
            values << q.value(i).toString().trimmed();
        return values.join('|');
    }

    RecordingMessageSink sink_;
    DiscoverySave::Options options_;
};

// The expected texts joined by "|" follow this order, so a column added here shifts each of them.
const char* const ControllerColumns =
    "CONFIG_REF, CONFIG_VERSION, RES_DHCP, RES_PORT, RES_ADR_IP, RES_RES_MASQ, RES_PASSEREL, "
    "RES_DNS, CENT_MOD_CON, CENT_ADR_IP, CENT_COD_SITE";

TEST_F(DiscoverySaveTest, NewControllersAreCreatedIdentifiedAndLinkedOnANewSite) {
    // The site has no CONNEXION row yet, which is why the save asks whether to monitor it.
    ASSERT_EQ(Count("CONNEXION"), 0);
    sink_.ScriptAnswer(MessageAnswer::Yes); // text 3: monitor the site
    DiscoveryRow skipped = Row(2);
    skipped.checked = false;
    // Out of four rows two are saved: the unchecked one and the empty one, which has no number,
    // are passed over.
    Save({Row(3, "6170"), skipped, Row(1), DiscoveryRow()});

    EXPECT_EQ(sink_.Texts(), QStringList{FindCentralesTexts(txtEnableCentralisation)});
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(Count("CENTRALES"), 2);
    // "NON" is stored as the single letter N, and the empty DNS leaves nothing between two bars.
    // The last three values come from the options, not from the found row.
    EXPECT_EQ(Values("CENTRALES", ControllerColumns, "CONFIG_NUM", 3),
              "6170|1.002|N|1025|192.168.1.103|255.255.255.0|192.168.1.1||M|192.168.1.20|4321");
    EXPECT_EQ(Values("CENTRALES", "CONFIG_REF", "CONFIG_NUM", 1), "6150");
    // All ten rows are created, whatever the number of controllers saved.
    EXPECT_EQ(Count("IDENTIFICATION"), 10);
    EXPECT_EQ(Values("IDENTIFICATION",
                     "COD_UTIL, REFERENCE, VERSION_, PORT, ADRESSE_IP, PORT_LAN, ADRESSE_LAN",
                     "NUM_CENT", 3),
              "12'4|6170|1.002|1025|192.168.1.103|1025|192.168.1.103");
    EXPECT_EQ(Values("IDENTIFICATION", "REFERENCE", "NUM_CENT", 2), "6150")
        << "the unchecked controller's row keeps its defaults";
    EXPECT_EQ(Connexion(), "T|O|ONONNNNNNN|ONONNNNNNN|O");

    // A later save of a changed controller: the row exists, so it is no longer monitored.
    sink_.Clear();
    DiscoveryRow changed = Row(1);
    changed.version = QStringLiteral("1.003");
    Save({changed});
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Values("CENTRALES", "CONFIG_VERSION", "CONFIG_NUM", 1), "1.003");
    EXPECT_EQ(Count("IDENTIFICATION"), 10);
    // The flags are rebuilt from this save alone: controller 3 loses its mark because it is not in
    // the list.
    EXPECT_EQ(Connexion(), "T|O|ONNNNNNNNN|ONNNNNNNNN|N");
}

TEST_F(DiscoverySaveTest, ANewSiteRowLeftUnmonitoredWhenTheOperatorSaysNo) {
    sink_.ScriptAnswer(MessageAnswer::No);
    Save({Row(10)});
    // Number 10 marks the tenth place. Answering No changes only the last column; the controller
    // stays marked.
    EXPECT_EQ(Connexion(), "T|O|NNNNNNNNNO|NNNNNNNNNO|N");
}

TEST_F(DiscoverySaveTest, ANewSiteRowGetsACommandKeyOfItsOwn) {
    // Makes sure the save has to create the row itself.
    Exec("DELETE FROM CONNEXION");
    sink_.ScriptAnswer(MessageAnswer::No);
    Save({Row(10)});
    const QString key = Db().Scalar("SELECT CLE_QUORVANE FROM CONNEXION").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9]{16}$").match(key).hasMatch()) << key.toStdString();
    // A key written as a constant would pass the sixteen-digit check, so this fixed value is ruled
    // out separately.
    EXPECT_NE(key, "4827316590482731");
}

TEST_F(DiscoverySaveTest, ControllersAlreadyStoredAsFoundWriteNothing) {
    sink_.ScriptAnswer(MessageAnswer::Yes);
    Save({Row(4)});
    // Both tables are emptied so that any write by the second save would show.
    Exec("DELETE FROM CONNEXION");
    Exec("DELETE FROM IDENTIFICATION");
    sink_.Clear();
    // Closing by the title bar asks before the first write, so the silence below also proves that
    // no write was due.
    options_.titleBarClose = true;
    Save({Row(4)});
    EXPECT_TRUE(sink_.Texts().isEmpty()) << "no question and nothing written";
    EXPECT_EQ(Count("CONNEXION"), 0);
    EXPECT_EQ(Count("IDENTIFICATION"), 0);
}

TEST_F(DiscoverySaveTest, WithoutTheLocalAddressTheCentralisationColumnsAreKept) {
    // The controller must exist beforehand, or there would be no centralisation values to keep.
    ASSERT_EQ(Site().AddController(ControllerNumber(2), "6150"), 0);
    Exec("UPDATE CENTRALES SET CENT_MOD_CON = 'N', CENT_ADR_IP = '10.9.8.7', "
         "CENT_COD_SITE = '1111' WHERE CONFIG_NUM = 2");
    options_.ipLocal = false;
    Save({Row(2)});
    // The first eight values come from the found row, while the last three are still those of the
    // UPDATE above.
    EXPECT_EQ(Values("CENTRALES", ControllerColumns, "CONFIG_NUM", 2),
              "6150|1.002|N|1025|192.168.1.102|255.255.255.0|192.168.1.1||N|10.9.8.7|1111");
}

struct ModelCase {
    const char* name;
    const char* found;
    bool saved;
};

class DiscoveryModelTest : public DiscoverySaveTest,
                           public ::testing::WithParamInterface<ModelCase> {};

TEST_P(DiscoveryModelTest, AFoundModelBelowTheStoredOneStopsTheSave) {
    const ModelCase& c = GetParam();
    ASSERT_EQ(Site().AddController(ControllerNumber(1), "6150"), 0);
    // The second row shows whether the save goes on after the first one or stops there.
    Save({Row(1, c.found), Row(2)});
    if (c.saved) {
        // A higher model is accepted without replacing the stored one: CENTRALES stays at 6150
        // while the network settings are updated, and IDENTIFICATION takes the found model.
        EXPECT_EQ(Values("CENTRALES", "CONFIG_REF, RES_ADR_IP", "CONFIG_NUM", 1),
                  "6150|192.168.1.101");
        EXPECT_EQ(Values("IDENTIFICATION", "REFERENCE", "NUM_CENT", 1), c.found);
        EXPECT_EQ(Count("CENTRALES"), 2);
    } else {
        EXPECT_EQ(sink_.Texts(), QStringList{FindCentralesTexts(txtModelDiffers)});
        EXPECT_TRUE(sink_.Texts()[0].contains("\\n")) << "the text keeps its two characters";
        // Still empty, as AddController left it: the refused row has not been written in part.
        EXPECT_EQ(Values("CENTRALES", "RES_ADR_IP", "CONFIG_NUM", 1), "");
        EXPECT_EQ(Count("CENTRALES"), 1) << "the rows after it are not saved";
        EXPECT_EQ(Count("IDENTIFICATION"), 0);
        EXPECT_EQ(Count("CONNEXION"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Discovery, DiscoveryModelTest,
                         ::testing::Values(ModelCase{"Lower6130", "6130", false},
                                           ModelCase{"Higher6170", "6170", true},
                                           ModelCase{"Equal6150", "6150", true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DiscoverySaveTest, AFoundControllerWithoutModelOverAStoredOneIsAnError) {
    ASSERT_EQ(Site().AddController(ControllerNumber(5), "6150"), 0);
    // An empty model cannot be compared with the stored one, so this ends in an error, not in the
    // text about differing models, and row 6 is not created.
    Save({Row(5, QString()), Row(6)});
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(sink_.Texts()[0].startsWith(FindCentralesTexts(txtControllersDbError) + "\n"));
    EXPECT_EQ(Count("CENTRALES"), 1);
}

TEST_F(DiscoverySaveTest, TheTitleBarCloseAsksOnceBeforeTheFirstWrite) {
    options_.titleBarClose = true;
    // Nothing is scripted, and the sink's reply then counts as No.
    Save({Row(1), Row(2)});
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(Count("CENTRALES"), 0) << "No writes nothing";

    sink_.Clear();
    // Answers are used in order: the first allows the writing, the second declines the monitoring.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    sink_.ScriptAnswer(MessageAnswer::No);
    Save({Row(1), Row(2)});
    EXPECT_EQ(sink_.Texts(),
              (QStringList{MessageTable::Textes(27), FindCentralesTexts(txtEnableCentralisation)}));
    EXPECT_EQ(Count("CENTRALES"), 2);
}

TEST_F(DiscoverySaveTest, AStatementThatFailsIsReportedAndTheOthersGoOn) {
    // An operator code longer than the column: the identification update fails alone.
    options_.operatorCode = QStringLiteral("1234567");
    // Meant for the monitoring question. The error message comes first but does not use it up, as
    // the final O in CONNEXION shows.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    Save({Row(7)});
    ASSERT_EQ(sink_.Messages().size(), 2u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(sink_.Texts()[0].startsWith(FindCentralesTexts(txtIdentificationDbError) + "\n"));
    EXPECT_EQ(Values("CENTRALES", "RES_ADR_IP", "CONFIG_NUM", 7), "192.168.1.107");
    EXPECT_EQ(Count("IDENTIFICATION"), 10) << "earlier statements are not undone";
    EXPECT_EQ(Connexion(), "T|O|NNNNNNONNN|NNNNNNONNN|O");
}

TEST(DiscoveryUniqueNumbersTest, OnlyCheckedRowsWithANumberCount) {
    DiscoveryRow one = Row(1);
    DiscoveryRow three = Row(3);
    DiscoveryRow threeAgain = Row(3);
    // Two rows without a number are not duplicates of each other.
    EXPECT_TRUE(DiscoverySave::CheckUniqueNumbers({one, three, DiscoveryRow(), DiscoveryRow()}));
    EXPECT_FALSE(DiscoverySave::CheckUniqueNumbers({one, three, threeAgain}));
    // Unchecking one of the two is enough, as an unchecked row is not going to be saved.
    threeAgain.checked = false;
    EXPECT_TRUE(DiscoverySave::CheckUniqueNumbers({one, three, threeAgain}));
}

} // namespace
} // namespace tess::test
