// The step list against a real site database: loading with the implicit off, the step rewrite
// in one transaction (a refused insert or delete keeps the stored steps), the schedule record
// built from the stored row and steps, and its delivery to two simulated controllers.
#include "common/firebird/QueryRows.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "workstation/access/EditionRowBuffer.h"
#include "workstation/schedules/ScheduleModel.h"

#include <QTime>

namespace tess::test {
namespace {

// Follows a schedule's steps between the site database, the model and the record sent to the
// controllers. The helpers insert rows directly with SQL and read them back the same way, so
// loading and rewriting are each checked against something other than the model itself. Records
// are built from a row read through the edition buffer plus the stored steps, then compared byte
// by byte. The sending tests need the live update switched on first, and read the simulators'
// payloads once it is free again.
constexpr int H(int hours, int minutes = 0) {
    return hours * 60 + minutes;
}

class ScheduleStorageTest : public AccessFixture {
protected:
    // References to the two kind descriptions, which supply the table and column names, so the
    // same model code serves both sorts of schedule.
    const TScheduleRecord::ScheduleKind& Automation = TScheduleRecord::AutomationSchedules();
    const TScheduleRecord::ScheduleKind& User = TScheduleRecord::UserSchedules();

    // Without a holiday group a null of type int is bound, so FER_ID is stored as NULL and not as
    // 0. The fixed mask 5 turns up again in the record test.
    void AddSchedule(int id, const QVariant& holidayGroup = QVariant(),
                     const QString& validity = "O") {
        Exec("INSERT INTO T_HORAIRES_AUTOMATISMES_HRA (HRA_ID, HRA_LIBELLE, HRA_VALIDE,"
             " HRA_SOCIETE, FER_ID) VALUES (?, ?, ?, ?, ?)",
             {id, QStringLiteral("Horaire %1").arg(id), validity, 5,
              holidayGroup.isValid() ? holidayGroup : QVariant(QMetaType::fromType<int>())});
    }
    // Writes a row without going through the model. The minute must stay below 1440, because QTime
    // has no 24:00; that suits the stored form, which has no implicit off.
    void AddStep(int id, int day, int activity, int minute) {
        Exec("INSERT INTO T_PAS_AUTOMATISMES_PAA (HRA_ID, PAA_JOUR, PAA_ACTIVITE, PAA_HEURE)"
             " VALUES (?, ?, ?, ?)",
             {id, day, activity, QTime(minute / 60, minute % 60)});
    }
    // The stored steps as "day:activity:hh:mm", in day and time order.
    QStringList StoredSteps(int id) {
        QStringList steps;
        QSqlQuery query(Db().Connection());
        query.prepare("SELECT PAA_JOUR, PAA_ACTIVITE, PAA_HEURE FROM T_PAS_AUTOMATISMES_PAA"
                      " WHERE HRA_ID = ? ORDER BY PAA_JOUR, PAA_HEURE");
        query.addBindValue(id);
        EXPECT_TRUE(query.exec());
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            steps << QStringLiteral("%1:%2:%3")
                         .arg(query.value(0).toInt())
                         .arg(query.value(1).toInt())
                         .arg(query.value(2).toTime().toString("hh:mm"));
        })) << QueryRows::Error(query).toStdString();
        return steps;
    }
    // Reads the full row by the kind's own table and id column, in the form that BuildRecord and
    // SendRecord take.
    TRecordRow Row(const TScheduleRecord::ScheduleKind& kind, int id) {
        EditionRowBuffer buffer(QLatin1String(kind.table.table),
                                QLatin1String(kind.table.idColumn));
        EXPECT_TRUE(buffer.Read(Site().ConnexionSite(), id));
        return buffer.Row();
    }
    // The model is new and has loaded no steps, so those in the record must come from the database
    // through BuildRecord.
    QByteArray Record(int id) {
        ScheduleModel model(Automation, id);
        return model.BuildRecord(Site().ConnexionSite(), Row(Automation, id), LiveUpdate());
    }
    // Returns the three bytes of step i, counted from 0, after the six header bytes and the fixed
    // fields.
    static QByteArray Slot(const QByteArray& record, int i) {
        return record.mid(6 + TScheduleRecord::StepsOffset + 3 * i, 3);
    }
};

TEST_F(ScheduleStorageTest, LoadAddsTheImplicitOffToALineThatEndsOn) {
    AddSchedule(4);
    AddStep(4, 2, 1, H(18));
    AddStep(4, 1, 1, H(8));
    AddStep(4, 1, 0, H(12));
    AddStep(4, 1, 1, H(14));
    AddStep(5, 1, 1, H(3)); // another schedule's step
    ScheduleModel model(Automation, 4);
    int changes = 0;
    model.StepsChanged = [&] { ++changes; };
    ASSERT_TRUE(model.LoadSteps(Site().ConnexionSite()));
    std::list<TPasHoraire> expected{{1, true, H(8)},  {1, false, H(12)}, {1, true, H(14)},
                                    {1, false, 1440}, {2, true, H(18)},  {2, false, 1440}};
    EXPECT_EQ(model.Steps(), expected);
    EXPECT_EQ(model.CounterText(), QStringLiteral("4/48"));
    // Loading four rows notifies once, for the whole load and not for each step.
    EXPECT_EQ(changes, 1);

    // Monday painted off inside its open range keeps both parts open to the end of the line.
    model.PaintOffRange(1, H(15), H(16));
    expected = {{1, true, H(8)},  {1, false, H(12)}, {1, true, H(14)}, {1, false, H(15)},
                {1, true, H(16)}, {1, false, 1440},  {2, true, H(18)}, {2, false, 1440}};
    EXPECT_EQ(model.Steps(), expected);
}

// The model never loads the stored step of day 3, so it is absent from the result: a rewrite
// replaces all of the schedule's rows with what the model holds. The open range on day 1 leaves a
// single row, its on at 08:00.
TEST_F(ScheduleStorageTest, RewriteStoresTheStepsWithoutTheImplicitOff) {
    AddSchedule(2);
    AddStep(2, 3, 1, H(1));
    ScheduleModel model(Automation, 2);
    model.PaintOnRange(1, H(8), 1440);
    model.PaintOnRange(8, H(6), H(7, 30));
    ASSERT_TRUE(model.RewriteSteps(Site().ConnexionSite(), &sink_));
    EXPECT_EQ(StoredSteps(2), QStringList({"1:1:08:00", "8:1:06:00", "8:0:07:30"}));
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

// A refused statement rolls the whole rewrite back: the schedule keeps the steps the
// controllers hold.
TEST_F(ScheduleStorageTest, RefusedRewriteKeepsTheStoredSteps) {
    for (const char* refused : {"INSERT", "DELETE"}) {
        SCOPED_TRACE(refused);
        // Clears the first pass's steps, which its refused rewrite left in place. This has to come
        // before the trigger exists, since the second pass refuses deletes.
        Exec("DELETE FROM T_PAS_AUTOMATISMES_PAA");
        // Schedule 1 still exists in the second pass, so that pass needs another id.
        AddSchedule(std::string(refused) == "INSERT" ? 1 : 2);
        const int id = std::string(refused) == "INSERT" ? 1 : 2;
        // The old steps are needed as well as the painted range: a row trigger fires only when a
        // row is really deleted or inserted, so without them the DELETE pass would refuse nothing.
        AddStep(id, 1, 1, H(8));
        AddStep(id, 1, 0, H(17));
        // The exception has to exist before the trigger that names it, and for the same reason it
        // is dropped after the trigger.
        Exec("CREATE EXCEPTION E_REFUSE_STEP 'refused'");
        Exec(QStringLiteral("CREATE TRIGGER REFUSE_STEP FOR T_PAS_AUTOMATISMES_PAA BEFORE %1 AS"
                            " BEGIN EXCEPTION E_REFUSE_STEP; END")
                 .arg(refused));
        ScheduleModel model(Automation, id);
        model.PaintOnRange(2, H(9), H(10));
        sink_.Clear();
        EXPECT_FALSE(model.RewriteSteps(Site().ConnexionSite(), &sink_));
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
        EXPECT_EQ(StoredSteps(id), QStringList({"1:1:08:00", "1:0:17:00"}));
        EXPECT_FALSE(Site().ConnexionSite().rollback()); // no transaction left open
        Exec("DROP TRIGGER REFUSE_STEP");
        Exec("DROP EXCEPTION E_REFUSE_STEP");
    }
}

// The steps are inserted out of order and must be sent by day line and then by time. Day 8 ends
// with an on, and no implicit off is sent for it: its slot is followed by zeros only.
TEST_F(ScheduleStorageTest, RecordFromTheStoredRowAndSteps) {
    AddSchedule(3, 7, "E");
    AddStep(3, 8, 1, H(6));
    AddStep(3, 1, 0, H(17, 30));
    AddStep(3, 1, 1, H(8));
    const QByteArray record = Record(3);
    ASSERT_EQ(record.size(), ScheduleModel::RecordLength);
    // Schedule 3 is sent as 2, its number less one. The last two bytes, 00a7, are 167: the
    // record's 173 bytes less these six.
    EXPECT_EQ(record.left(6).toHex(), "04110002"
                                      "00a7");
    EXPECT_EQ(record.at(6), 'E');
    // The length is given explicitly because the expected bytes include the zero that follows the
    // label.
    EXPECT_EQ(record.mid(7, 10), QByteArray("Horaire 3\0", 10));
    EXPECT_EQ(record.mid(6 + 18, 4).toHex(), "00000005");
    EXPECT_EQ(record.at(6 + 22), 7);
    EXPECT_EQ(Slot(record, 0).toHex(), "110800");
    EXPECT_EQ(Slot(record, 1).toHex(), "12111e"); // Monday off 17:30
    EXPECT_EQ(Slot(record, 2).toHex(), "810600"); // holidays on 06:00
    // Three of the 48 slots are used, and the other 45 are filled with zeros so that the length
    // stays fixed.
    EXPECT_EQ(record.mid(6 + 23 + 9), QByteArray(45 * 3, '\0'));
    // Building the record also leaves the schedule's label in the live update.
    EXPECT_EQ(LiveUpdate().RecordLabel, QStringLiteral("Horaire 3"));
}

// The NULL holiday group becomes a zero byte, and all 48 slots of three bytes, 144 in total, are
// zero. The record is not shortened when there is nothing to send.
TEST_F(ScheduleStorageTest, EmptyScheduleWithoutHolidayGroupSendsZeros) {
    AddSchedule(100);
    const QByteArray record = Record(100);
    EXPECT_EQ(record.left(6).toHex(), "04110063"
                                      "00a7");
    EXPECT_EQ(record.at(6 + 22), 0);
    EXPECT_EQ(record.mid(6 + 23), QByteArray(144, '\0'));
}

// The record has room for 48 steps, so the last two of the 50 rows, 11:30 and 12:00 on day 2, are
// dropped while the length stays at 173.
TEST_F(ScheduleStorageTest, OnlyTheFirst48RowsAreSent) {
    AddSchedule(1);
    // 50 rows written by another path: day 1 then day 2, 25 steps each.
    for (int day = 1; day <= 2; ++day)
        for (int i = 0; i < 25; ++i)
            AddStep(1, day, i % 2 == 0 ? 1 : 0, i * 30);
    const QByteArray record = Record(1);
    ASSERT_EQ(record.size(), 173);
    // Slot 24 is the 25th and last row of day 1: 24 x 30 is 720 minutes, or 12:00, and an even
    // index is an on. Day 2 starts in the next slot.
    EXPECT_EQ(Slot(record, 24).toHex(), "110c00");
    EXPECT_EQ(Slot(record, 25).toHex(), "210000");
    EXPECT_EQ(Slot(record, 47).toHex(), "210b00"); // day 2, 11:00: the 48th row
}

// Id 128 is sent as 127 (0x7f), and the second header byte is 10 here against 11 for an automation
// schedule.
TEST_F(ScheduleStorageTest, UserScheduleRecordUsesItsOwnTables) {
    Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_VALIDE, HRU_SOCIETE)"
         " VALUES (128, 'Equipe', 'N', 1)");
    Exec("INSERT INTO T_PAS_UTILISATEURS_PAU (HRU_ID, PAU_JOUR, PAU_ACTIVITE, PAU_HEURE)"
         " VALUES (128, 5, 1, '07:15:00')");
    ScheduleModel model(User, 128);
    // Loading has to come before painting. On an empty model the off would add nothing, and the
    // rewrite would then remove the stored 07:15 step.
    ASSERT_TRUE(model.LoadSteps(Site().ConnexionSite()));
    EXPECT_EQ(model.CounterText(), QStringLiteral("1/48"));
    // Loading closed the line with the implicit off at 24:00. Painting off from 12:00 turns it
    // into a real off at noon, which is stored and fills the second slot.
    model.PaintOffRange(5, H(12), 1440);
    ASSERT_TRUE(model.RewriteSteps(Site().ConnexionSite()));
    const QByteArray record =
        model.BuildRecord(Site().ConnexionSite(), Row(User, 128), LiveUpdate());
    EXPECT_EQ(record.left(6).toHex(), "0410007f"
                                      "00a7");
    EXPECT_EQ(record.at(6), 'N');
    EXPECT_EQ(Slot(record, 0).toHex(), "51070f");
    EXPECT_EQ(Slot(record, 1).toHex(), "520c00");
}

TEST_F(ScheduleStorageTest, SendRecordReachesEveryTargetController) {
    SwitchLiveUpdateOn();
    const TControllerIdentity b = controllers_.Identity(controllers_.b, "Quai");
    // The second controller has to be known to the database to become a target: a row with its
    // name and one with its identification, address and port, both under number 2.
    Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (2, 'Quai')");
    Exec("INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_,"
         " ADRESSE_IP, PORT, ENCRYPT) VALUES (2, ?, ?, ?, ?, ?, ?, ?)",
         {b.COD_DISTANT, b.COD_UTIL, b.REFERENCE, b.VERSION_, b.ADRESSE_IP, b.PORT, b.ENCRYPT});
    Exec("UPDATE CONNEXION SET CENT_TCP_IP = 'OONNNNNNNN'");
    AddSchedule(9);
    AddStep(9, 1, 0, H(17, 30));

    ScheduleModel model(Automation, 9);
    model.SendRecord(Site().ConnexionSite(), Row(Automation, 9), LiveUpdate(), &sink_);
    // Sending goes on after SendRecord returns, so the payloads are complete only once the live
    // update is free.
    ASSERT_TRUE(WaitUntilFree());
    // Built afresh from the same rows once sending is over, because building a record also writes
    // to the live update.
    const QByteArray expected = Record(9);
    // Each controller gets the frame padded to the cipher's block.
    for (ControllerSimulator* simulator : {&controllers_.a, &controllers_.b}) {
        const QList<QByteArray> payloads = TwoControllers::Payloads(*simulator);
        ASSERT_EQ(payloads.size(), 1);
        EXPECT_EQ(payloads[0].left(173), expected);
    }
    EXPECT_TRUE(LiveUpdate().AllAcknowledged());
}

// A record that fails to build never starts a transfer, so nothing else would clear the busy flag:
// SendRecord has to clear it on this path and report message 173.
TEST_F(ScheduleStorageTest, RecordThatCannotBeBuiltIsReportedAndFreesTheLiveUpdate) {
    SwitchLiveUpdateOn();
    AddSchedule(6);
    TRecordRow row = Row(Automation, 6);
    // Changed only in the row held in memory; the stored schedule keeps its "O".
    row.insert("HRA_VALIDE", QString()); // no validity letter
    LiveUpdate().Busy = true;
    ScheduleModel model(Automation, 6);
    model.SendRecord(Site().ConnexionSite(), row, LiveUpdate(), &sink_);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(173)});
    EXPECT_FALSE(LiveUpdate().Busy);
    EXPECT_TRUE(TwoControllers::Payloads(controllers_.a).isEmpty());
}

} // namespace
} // namespace tess::test
