// The management dialog's statement on a real site database: every identifier but personal
// codes for operator 1, the creation-day filter bound as days (whatever the date separator),
// an operator's own sectors always applying and the ticked ones narrowing within them, the
// assignment, status and type filters, the sector mask of the ticks and the delete that stops
// at the first failure.
#include "workstation/users/IdentifierManagementQuery.h"
#include "tests/users/IdentifierRowsFixture.h"

namespace tess::test {
namespace {

using Query = IdentifierManagementQuery;

// The tests insert identifiers, describe a filter and an operator, and compare the numbers that
// the built statement returns. Numbers runs that path in one call, so a test states only its rows,
// its filter and what should remain.
class IdentifierManagementQueryTest : public IdentifierRowsFixture {
protected:
    QStringList Numbers(const Query::Filter& filter, const SiteOperator& op) {
        QList<IdentifierRow> rows;
        EXPECT_EQ(IdentifierListQuery::Read(Site().ConnexionSite(), Query::Build(filter, op), rows),
                  0);
        QStringList numbers;
        for (const IdentifierRow& row : rows)
            numbers << row.number;
        numbers.sort();
        return numbers;
    }
    // Operator 1 with every sector bit set, -1, for tests where sectors must not limit the result.
    static constexpr SiteOperator kAdmin{1, -1};
};

TEST_F(IdentifierManagementQueryTest, OperatorOneSeesEveryIdentifierButPersonalCodes) {
    AddUser(2, "U2", 1, "Martin");
    AddIdentifier("A1", 0, 0, 2);
    AddIdentifier("A2", 1, 1, QVariant(), 4);
    // Without any sector, this one would be out of reach of a sector test; operator 1 still sees
    // it.
    AddIdentifier("A3", 2, 4, QVariant(), 0);
    AddIdentifier("C1", 3, 0, 2);
    EXPECT_EQ(Numbers({}, kAdmin), (QStringList{"A1", "A2", "A3"}));
    // Starts at -1 so that a count never written cannot pass. The total leaves out the personal
    // code C1 too.
    qint32 total = -1;
    EXPECT_EQ(Query::CountAll(Site().ConnexionSite(), total), 0);
    EXPECT_EQ(total, 3);
}

TEST_F(IdentifierManagementQueryTest, TheCreationDaysIncludeTheEndDayWholeWhateverTheSeparator) {
    AddIdentifier("BEFORE", 0, 0, QVariant(), 1, "2024-03-04 23:59:59");
    AddIdentifier("MIDNIGHT", 0, 0, QVariant(), 1, "2024-03-05 00:00:00");
    AddIdentifier("EVENING", 0, 0, QVariant(), 1, "2024-03-05 23:59:59");
    AddIdentifier("NEXT", 0, 0, QVariant(), 1, "2024-03-06 00:00:00");
    AddIdentifier("AFTER", 0, 0, QVariant(), 1, "2024-03-06 00:00:01");
    Query::Filter filter;
    filter.byDate = true;
    filter.start = filter.end = QDate(2024, 3, 5);
    const QLocale previous;
    for (const QLocale& locale : {QLocale(QLocale::French), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        // The range runs from midnight of 5 March up to and including the next midnight: NEXT, at
        // exactly 00:00:00 on the 6th, is in, and AFTER, one second later, is out.
        EXPECT_EQ(Numbers(filter, kAdmin), (QStringList{"EVENING", "MIDNIGHT", "NEXT"}))
            << locale.name().toStdString();
    }
    // The default locale belongs to the whole process, so it is put back for the code that runs
    // next.
    QLocale::setDefault(previous);
    filter.end = QDate(2024, 3, 6);
    EXPECT_EQ(Numbers(filter, kAdmin).size(), 4);
}

TEST_F(IdentifierManagementQueryTest, AnOperatorSeesOnlyHisSectorsTickedOrNot) {
    AddUser(2, "U2", 0b01, "Inside");   // sector 1 only
    AddUser(3, "U3", 0b11, "Straddle"); // sectors 1 and 2: partly outside the operator's
    AddIdentifier("FREE1", 0, 0, QVariant(), 0b001);
    AddIdentifier("FREE3", 0, 0, QVariant(), 0b100);
    AddIdentifier("FREE13", 0, 0, QVariant(), 0b101);
    AddIdentifier("HELD2", 0, 0, 2, 0b01);
    AddIdentifier("HELD3", 0, 0, 3, 0b01);
    const SiteOperator op{7, 0b101}; // sectors 1 and 3
    Query::Filter filter;
    // HELD3 has an allowed sector, but its holder's 0b11 includes 0b010, which is outside the
    // operator's 0b101.
    EXPECT_EQ(Numbers(filter, op), (QStringList{"FREE1", "FREE13", "FREE3", "HELD2"}));
    filter.bySectors = true;
    filter.sectors = 0b100;
    EXPECT_EQ(Numbers(filter, op), (QStringList{"FREE13", "FREE3"}));
    // Ticked sectors beyond his own reach nothing more.
    filter.sectors = -1;
    // All ticks, -1, cut down to 0b101 give the same list as no tick at all.
    EXPECT_EQ(Numbers(filter, op), (QStringList{"FREE1", "FREE13", "FREE3", "HELD2"}));
    // Operator 1 without the tick sees the whole site, with it only the ticked sectors.
    filter.bySectors = false;
    EXPECT_EQ(Numbers(filter, kAdmin).size(), 5);
    filter.bySectors = true;
    filter.sectors = 0b010;
    // Ticks are compared with the identifier's own sectors, not its holder's: user 3 has sector 2,
    // but HELD3 carries only 0b01.
    EXPECT_EQ(Numbers(filter, kAdmin), QStringList{});
}

TEST_F(IdentifierManagementQueryTest, AssignmentStatusAndTypeNarrowTheList) {
    AddUser(2, "U2", 1, "Martin");
    AddIdentifier("HELD", 0, 1, 2);
    AddIdentifier("FREEPIN", 1, 0, QVariant());
    AddIdentifier("FREELOST", 0, 2, QVariant());
    struct Case {
        int assignment;
        bool byStatus;
        int status;
        bool byType;
        int type;
        QStringList expected;
    };
    // A status or type of 0 is a real value and counts only with its flag set. In the last case it
    // does: HELD is the only assigned one and has status 1, so nothing is left.
    const Case cases[] = {
        {Query::Assigned, false, 0, false, 0, {"HELD"}},
        {Query::Free, false, 0, false, 0, {"FREELOST", "FREEPIN"}},
        {Query::Unfiltered, true, 2, false, 0, {"FREELOST"}},
        {Query::Unfiltered, false, 0, true, 0, {"FREELOST", "HELD"}},
        {Query::Free, false, 0, true, 0, {"FREELOST"}},
        {Query::Assigned, true, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        Query::Filter filter;
        filter.assignment = c.assignment;
        filter.byStatus = c.byStatus;
        filter.status = c.status;
        filter.byType = c.byType;
        filter.type = c.type;
        EXPECT_EQ(Numbers(filter, kAdmin), c.expected) << c.assignment << c.status << c.type;
    }
}

TEST_F(IdentifierManagementQueryTest, TheMaskOfTheTicksAndTheDateRules) {
    qint32 mask = 0;
    // Sector n sets bit n - 1: 1, 3 and 32 give 0x1, 0x4 and 0x80000000, and the last makes the
    // signed mask negative.
    EXPECT_TRUE(Query::MaskOf({1, 3, 32}, mask));
    EXPECT_EQ(mask, qint32(0x80000005u));
    // 33 and 0 have no bit, so the result is false, but the mask is still replaced and keeps the
    // valid sector 2.
    EXPECT_FALSE(Query::MaskOf({2, 33, 0}, mask));
    EXPECT_EQ(mask, 2);
    const QDate day(2024, 3, 5);
    // A new start day pulls the end to the same day. An end chosen before the start is raised to
    // it, and a later one is kept.
    EXPECT_EQ(Query::EndAfterStartChange(day), day);
    EXPECT_EQ(Query::EndAfterEndChosen(day, day.addDays(-1)), day);
    EXPECT_EQ(Query::EndAfterEndChosen(day, day.addDays(2)), day.addDays(2));
    const QLocale french(QLocale::French);
    // A time of exactly midnight is left out, and any other is added in the locale's own form:
    // 09:30 in French, 9:30 in Spanish.
    EXPECT_EQ(Query::CreatedText(QDateTime(day, QTime(0, 0)), french), "05/03/2024");
    EXPECT_EQ(Query::CreatedText(QDateTime(day, QTime(9, 30)), french), "05/03/2024 09:30");
    // Spanish's own short date has a year of two digits: the dialog shows four, as the lists.
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    EXPECT_EQ(Query::CreatedText(QDateTime(day, QTime(0, 0)), spanish), "05/03/2024");
    EXPECT_EQ(Query::CreatedText(QDateTime(day, QTime(9, 30)), spanish), "05/03/2024 9:30");
}

TEST_F(IdentifierManagementQueryTest, DeletingStopsAtTheFirstFailure) {
    const qint32 a = AddIdentifier("A", 0, 0, QVariant());
    const qint32 b = AddIdentifier("B", 0, 0, QVariant());
    const qint32 c = AddIdentifier("C", 0, 0, QVariant());
    // The database itself refuses B, between two rows it would let go.
    KeepIdentifier(b);
    const Query::Deletion deletion = Query::DeleteAll(Site(), {a, b, c});
    EXPECT_EQ(deletion.deleted, 1);
    EXPECT_TRUE(deletion.failed);
    EXPECT_TRUE(deletion.kept.isEmpty());
    // A stays deleted although B failed, and C, which nothing protects, was never tried. B shows
    // up as failed and not in the kept list.
    EXPECT_EQ(Numbers({}, kAdmin), (QStringList{"B", "C"}));
}

} // namespace
} // namespace tess::test
