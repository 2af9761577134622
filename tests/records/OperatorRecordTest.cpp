// The operator record, built from the operators of an application database installed by the
// project's own script: 64 records, the operator number low byte first, empty records for the
// numbers without operator.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/records/TOperatorRecord.h"
#include "common/records/TRecordError.h"
#include "tests/records/RecordSites.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {
namespace {

// The source tree, named by the build (the compiler cache makes __FILE__ relative).
QString SourceRoot() { return QStringLiteral(TESSALINE_SOURCE_DIR); }

// One installed database serves the whole suite. Each test opens it again and empties the operator
// table, so the rows of an earlier test cannot show up in the frames of the next one.
class OperatorRecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = std::make_unique<TempFirebirdDatabase>("Tessaline.fdb", false);
        QProcess process;
        // With both channels merged, the warning below carries the script's error output as well
        // as its normal output.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("/bin/sh", {SourceRoot() + "/install/install-application-database.sh",
                                  database_->Folder(), FirebirdEnvironment::Root()});
        process.waitForFinished(60000);
        // SetUpTestSuite only notes the outcome here; SetUp asserts it, so a failed installation
        // fails each test with a clear message instead of with odd SQL errors.
        installed_ = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!installed_)
            qWarning("%s", process.readAll().constData());
    }
    static void TearDownTestSuite() { database_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(installed_) << "the installation script failed";
        db_ = database_->Open();
        ASSERT_TRUE(db_.isOpen());
        ASSERT_TRUE(RecordSites::Exec(db_, "DELETE FROM T_OPERATEURS_OPR"));
    }
    // The login name is made from the number (op5 for 5), so operators with different numbers get
    // different names. An ASSERT in a helper leaves only the helper, not the calling test.
    void AddOperator(int id, const char* label, int sectors, const char* code, const char* rights) {
        ASSERT_TRUE(
            RecordSites::Exec(db_,
                              "INSERT INTO T_OPERATEURS_OPR (OPR_ID, OPR_NOM, OPR_LIBELLE,"
                              " SECTEURS, OPR_CODE, OPR_DROITS) VALUES (?, ?, ?, ?, ?, ?)",
                              {id, QStringLiteral("op%1").arg(id), label, sectors, code, rights}));
    }

    static inline std::unique_ptr<TempFirebirdDatabase> database_;
    static inline bool installed_ = false;
    // This handle goes with the fixture object after each test, before TearDownTestSuite drops the
    // database itself.
    QSqlDatabase db_;
};

// Operators 1 and 64 sit at both ends of the table, 2 and 5 leave gaps, and 65 lies just past the
// end and must not appear in any frame.
TEST_F(OperatorRecordTest, SixtyFourRecordsWithTheNumberLowByteFirst) {
    AddOperator(1, "Seize caracteres", -1, "123456", "A");
    AddOperator(2, "Maintenance", 5, "", "M");
    AddOperator(5, "Superviseur", 3, "42", "S");
    AddOperator(64, "Dernier", 1, "9", "P");
    AddOperator(65, "Hors table", 1, "9", "P");
    TOperatorRecord record(db_);
    int withRow = 0;
    for (int n = 1; n <= TOperatorRecord::Count; ++n) {
        const QByteArray frame = record.Frame(n);
        ASSERT_EQ(frame.size(), 37);
        // The head holds the index n - 1 high byte first and the body length 0x001f = 31, so a
        // frame has 6 + 31 = 37 bytes. For n = 64 the head is 0416003f001f.
        EXPECT_EQ(
            frame.left(6).toHex(),
            (QByteArray::fromHex("041600") + char(n - 1) + QByteArray::fromHex("001f")).toHex());
        // A body of 31 zero bytes stands for a number without operator.
        if (frame.mid(6) == QByteArray(31, '\0'))
            continue;
        ++withRow;
        EXPECT_TRUE(n == 1 || n == 2 || n == 5 || n == 64) << n;
    }
    EXPECT_EQ(withRow, 4);
    // The body is a label slot of 17 bytes, four bytes of sectors (-1 gives ffffffff), the number
    // in two bytes, a code slot of seven bytes and the rights letter: 17 + 4 + 2 + 7 + 1 = 31. The
    // label has 16 characters and the code six, so both slots are full up to their NUL.
    EXPECT_EQ(record.Frame(1).mid(6).toHex(' '), (QByteArray("Seize caracteres") + '\0' +
                                                  QByteArray::fromHex("ffffffff"
                                                                      "0100") +
                                                  "123456" + '\0' + "A")
                                                     .toHex(' '));
    // 64 is 0x40, sent as 40 00, unlike the index of the head, which has its high byte first.
    EXPECT_EQ(record.Build(64).Bytes().mid(TOperatorRecord::NumberOffset, 2).toHex(),
              QByteArray("4000"));
    // From offset 17: sectors 00000005, number 0200, then the NUL that opens the empty code.
    EXPECT_EQ(record.Build(2).Bytes().mid(17, 7).toHex(), QByteArray("00000005020000"));
    EXPECT_EQ(record.Build(5).Byte(30), 'S');
}

TEST_F(OperatorRecordTest, OperatorWithoutRightsLetterIsAnError) {
    AddOperator(3, "Sans droits", 1, "1", "");
    TOperatorRecord record(db_);
    try {
        // The empty letter must stop the build. FAIL ends the test if Build returns, and the catch
        // checks that the error carries the operator table's own index.
        record.Build(3);
        FAIL() << "an operator without rights letter cannot be sent";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoIndex(), TOperatorRecord::InfoIndex);
    }
}

} // namespace
} // namespace tess::test
