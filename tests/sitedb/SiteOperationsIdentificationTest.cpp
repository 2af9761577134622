// The operations on controller identification rows and the TCP/IP letters of the connection
// row on real site databases. They report nothing, so each case checks the rows themselves.
#include "tests/sitedb/OpenSiteFixture.h"

#include <QSqlQuery>

namespace tess::test {
namespace {

using IdentificationTest = OpenSiteFixture;

// The operations tested here return no result, so a call that changes nothing looks the same to
// the caller as one that succeeds. Each test therefore stores rows, makes the call and reads back
// both the columns that should change and those that should not. The TCP/IP letters form one text
// in which controller n owns the nth letter, counted from 1. The identification operations only
// update rows that exist and never create one.
TEST_F(IdentificationTest, ClearControllerTcpFlagChangesOnlyThatLetter) {
    struct Case {
        const char* name;
        const char* letters; // nullptr: no CONNEXION row
        qint32 controller;
        const char* expected;
    };
    // A number outside the text, whether 0, negative or past its last letter, changes nothing. The
    // limit is the length of the stored text and not a fixed ten: controller 3 is out of range for
    // "OO".
    const Case cases[] = {
        {"third of ten", "OOOOOOOOOO", 3, "OONOOOOOOO"},
        {"first", "ONONONONON", 1, "NNONONONON"},
        {"tenth", "OOOOOOOOOO", 10, "OOOOOOOOON"},
        {"already N", "NNNNNNNNNN", 4, "NNNNNNNNNN"},
        {"beyond a two-letter text", "OO", 3, "OO"},
        {"controller 0", "OOOOOOOOOO", 0, "OOOOOOOOOO"},
        {"controller 11", "OOOOOOOOOO", 11, "OOOOOOOOOO"},
        {"negative", "OOOOOOOOOO", -2, "OOOOOOOOOO"},
        {"empty text", "", 1, ""},
        {"no row", nullptr, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row of the previous case has to go first, since the operation writes a single row
        // and the checks below read the table without a condition.
        Exec("DELETE FROM CONNEXION");
        if (c.letters)
            Exec("INSERT INTO CONNEXION (CENT_TCP_IP, RESEAU) VALUES (?, 'T')", {c.letters});
        Site().ClearControllerTcpFlag(c.controller);
        // Without a row the table stays empty: the operation does not insert one.
        EXPECT_EQ(Count("CONNEXION"), c.letters ? 1 : 0);
        if (c.letters) {
            EXPECT_EQ(Scalar("SELECT CENT_TCP_IP FROM CONNEXION").toString(), c.expected);
            EXPECT_EQ(Scalar("SELECT RESEAU FROM CONNEXION").toString(), "T");
        }
    }
}

TEST_F(IdentificationTest, ClearControllerTcpFlagWritesOnlyTheFirstRow) {
    // The table has no key; a second row (which the workstation never writes) stays as it is.
    Exec("INSERT INTO CONNEXION (CENT_TCP_IP, MONIT_CENT) VALUES ('OOOOOOOOOO', 'A')");
    Exec("INSERT INTO CONNEXION (CENT_TCP_IP, MONIT_CENT) VALUES ('OOOOOOOOOO', 'B')");
    QString first;
    {
        // Without an ORDER BY the database chooses which row comes first, so the test asks it
        // instead of assuming A. The inner block ends this query before the operation writes on
        // the same connection.
        QSqlQuery q(Db().Connection());
        ASSERT_TRUE(q.exec("SELECT MONIT_CENT FROM CONNEXION"));
        ASSERT_TRUE(q.next());
        first = q.value(0).toString();
    }
    Site().ClearControllerTcpFlag(2);
    EXPECT_EQ(Scalar("SELECT CENT_TCP_IP FROM CONNEXION WHERE MONIT_CENT = ?", {first}).toString(),
              "ONOOOOOOOO");
    // Exactly one row still has all its letters, so the other one was not written.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CONNEXION WHERE CENT_TCP_IP = 'OOOOOOOOOO'").toInt(), 1);
}

TEST_F(IdentificationTest, ClearControllerIdentificationClearsOneRowAndKeepsIt) {
    for (int n : {2, 3})
        Exec("INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP, CHOIX_RESEAU, PORT_WAN, "
             "ADRESSE_WAN, PORT_GPRS, ADRESSE_GPRS, ADRESSE_LAN) "
             "VALUES (?, '10.0.0.2', 'WAN', 4000, 'wan.example', 5000, 'gprs', 'lan')",
             {n});
    Site().ClearControllerIdentification(2);

    QSqlQuery q(Db().Connection());
    ASSERT_TRUE(q.exec("SELECT COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, ADRESSE_IP, PORT, "
                       "ENCRYPT, CHOIX_RESEAU, PORT_LAN, ADRESSE_LAN, PORT_WAN, ADRESSE_WAN, "
                       "PORT_GPRS, ADRESSE_GPRS FROM IDENTIFICATION WHERE NUM_CENT = 2"));
    ASSERT_TRUE(q.next());
    // These are the text columns, in the order of the SELECT: codes, reference, version, addresses
    // and ENCRYPT. They become NULL, not empty text.
    for (int column : {0, 1, 2, 3, 4, 6, 9, 11, 13})
        EXPECT_TRUE(q.value(column).isNull()) << column;
    // The four ports: PORT, PORT_LAN, PORT_WAN and PORT_GPRS.
    for (int column : {5, 8, 10, 12})
        EXPECT_EQ(q.value(column).toInt(), 0) << column;
    // The network choice is not cleared like the others: it goes from the stored WAN back to LAN.
    EXPECT_EQ(q.value(7).toString(), "LAN");
    // Ends the open SELECT before further statements run on the connection.
    q.finish();

    // The other controller keeps everything; one without a row gets none.
    EXPECT_EQ(Scalar("SELECT ADRESSE_WAN FROM IDENTIFICATION WHERE NUM_CENT = 3").toString(),
              "wan.example");
    // The insert above names no COD_UTIL, so the database supplied this code itself; it shows that
    // controller 3 was left out of the clearing.
    EXPECT_EQ(Scalar("SELECT COD_UTIL FROM IDENTIFICATION WHERE NUM_CENT = 3").toString(),
              "803417");
    Site().ClearControllerIdentification(7);
    EXPECT_EQ(Count("IDENTIFICATION"), 2);
}

// The call takes no controller number: one code goes to all the rows, here controllers 1, 4 and 9.
TEST_F(IdentificationTest, SetControllersUserCodeWritesEveryRow) {
    Site().SetControllersUserCode("123456"); // no row: nothing to do
    EXPECT_EQ(Count("IDENTIFICATION"), 0);

    for (int n : {1, 4, 9})
        Exec("INSERT INTO IDENTIFICATION (NUM_CENT) VALUES (?)", {n});
    Site().SetControllersUserCode("246810");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM IDENTIFICATION WHERE COD_UTIL = '246810'").toInt(), 3);

    // A code the column refuses (seven characters) leaves every row with its code.
    Site().SetControllersUserCode("1234567");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM IDENTIFICATION WHERE COD_UTIL = '246810'").toInt(), 3);
}

} // namespace
} // namespace tess::test
