// The saved history filters on a real site database: numbering from 1, names shared, every
// field round-tripping (quotes included), updates keeping number and creation time, deletion,
// flags read back as set whatever their non-zero value, and failures storing nothing.
#include "workstation/events/HistoryFilterStore.h"

#include "tests/sitedb/TempSiteDatabase.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Each test starts on a newly created site, so the first filter inserted is number 1 and the tests
// can name filters by number.
class HistoryFilterStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString(); }

    // Every field set to a distinct value, texts with quotes.
    static THistoryFilter Full() {
        THistoryFilter f;
        f.categoryValid = true;
        f.categoryKind = 3;
        f.categoryChoice = 2;
        f.categoryNumber = 70;
        f.categoryText = "Porte d'entrée";
        f.conditionValid = true;
        f.conditionKind = 0;
        f.conditionChoice = 1;
        f.conditionNumber = 12;
        f.conditionText = "O'Brien \"Jo\"";
        f.eventValid = true;
        f.eventCode = 105;
        // The flag is off while the detail below is 7, so a store that skipped values not chosen
        // would fail the round trip.
        f.refusalValid = false;
        f.refusalDetail = 7;
        return f;
    }

    TempSiteDatabase site_;
    // The store gets a function that returns the connection, not the connection itself, and site_
    // is declared first so that it outlives the store.
    HistoryFilterStore store_{[this] { return site_.Connection(); }};
    QString error_;
};

// The number identifies a filter, not its name: two filters called "Nuit" get the numbers 1 and 2
// and are listed in that order.
TEST_F(HistoryFilterStoreTest, FiltersAreNumberedFromOneAndMayShareAName) {
    ASSERT_TRUE(store_.Insert("Nuit", THistoryFilter{}, error_)) << error_.toStdString();
    ASSERT_TRUE(store_.Insert("Nuit", Full(), error_)) << error_.toStdString();
    std::vector<HistoryFilterStore::Entry> entries;
    ASSERT_TRUE(store_.List(entries, error_)) << error_.toStdString();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 1);
    EXPECT_EQ(entries[1].id, 2);
    EXPECT_EQ(entries[0].name, "Nuit");
    EXPECT_EQ(entries[1].name, "Nuit");
    // Five seconds of tolerance either way, since the creation time is taken during the insertion.
    EXPECT_LE(qAbs(entries[0].created.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(HistoryFilterStoreTest, EveryFieldRoundTripsQuotesIncluded) {
    ASSERT_TRUE(store_.Insert("L'équipe", Full(), error_)) << error_.toStdString();
    bool found = false;
    THistoryFilter read;
    QString name;
    ASSERT_TRUE(store_.Load(1, found, read, name, error_)) << error_.toStdString();
    ASSERT_TRUE(found);
    EXPECT_EQ(name, "L'équipe");
    // Compares the whole structure, so a field lost or swapped with another on the way shows up
    // here.
    EXPECT_EQ(read, Full());
    // The refusal detail is stored though it is not chosen.
    EXPECT_EQ(site_.Scalar("SELECT FIL_EVT_AUTRE FROM T_HISTORIQUE_FIL").toInt(), 7);
    EXPECT_EQ(site_.Scalar("SELECT FIL_EVT_AUT_VALID FROM T_HISTORIQUE_FIL").toInt(), 0);
}

// "All events" has no column of its own: it is the valid flag 1 with code 0. Code 0 with the flag
// at 0 means no event criterion.
TEST_F(HistoryFilterStoreTest, AllEventsAreStoredAsValidWithCodeZero) {
    THistoryFilter all;
    all.eventValid = true;
    ASSERT_TRUE(store_.Insert("Tout", all, error_)) << error_.toStdString();
    EXPECT_EQ(site_.Scalar("SELECT FIL_EVT_VALID FROM T_HISTORIQUE_FIL").toInt(), 1);
    EXPECT_EQ(site_.Scalar("SELECT FIL_EVT_NUM FROM T_HISTORIQUE_FIL").toInt(), 0);
    EXPECT_EQ(site_.Scalar("SELECT FIL_CAT_VALID FROM T_HISTORIQUE_FIL").toInt(), 0);
}

TEST_F(HistoryFilterStoreTest, UpdateKeepsNumberAndCreationTimeAndRewritesTheRest) {
    ASSERT_TRUE(store_.Insert("A", THistoryFilter{}, error_)) << error_.toStdString();
    ASSERT_TRUE(store_.Insert("B", THistoryFilter{}, error_)) << error_.toStdString();
    // A time far from the present, in whole seconds, so that an update which wrote the current
    // time would be noticed.
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5));
    ASSERT_TRUE(site_.Exec("UPDATE T_HISTORIQUE_FIL SET FIL_DATE_CREATION = ?", {old}));
    ASSERT_TRUE(store_.Update(2, "B'2", Full(), error_)) << error_.toStdString();
    bool found = false;
    THistoryFilter read;
    QString name;
    ASSERT_TRUE(store_.Load(2, found, read, name, error_));
    ASSERT_TRUE(found);
    EXPECT_EQ(name, "B'2");
    EXPECT_EQ(read, Full());
    EXPECT_EQ(site_.Scalar("SELECT FIL_DATE_CREATION FROM T_HISTORIQUE_FIL WHERE FIL_ID = 2")
                  .toDateTime(),
              old);
    // The other filter is untouched.
    ASSERT_TRUE(store_.Load(1, found, read, name, error_));
    EXPECT_EQ(name, "A");
    // An update without a condition on the number would have put the values of Full() here as
    // well.
    EXPECT_EQ(read, THistoryFilter{});
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_HISTORIQUE_FIL").toInt(), 2);
}

TEST_F(HistoryFilterStoreTest, UpdatingAFilterDeletedMeanwhileFailsAndStoresNothing) {
    ASSERT_TRUE(store_.Insert("A", THistoryFilter{}, error_)) << error_.toStdString();
    // Another workstation deletes it while the wizard modifies it.
    ASSERT_TRUE(site_.Exec("DELETE FROM T_HISTORIQUE_FIL"));
    // In SQL an UPDATE that meets no row is not an error, yet the store has to report it as a
    // failure; otherwise the operator would believe the filter was saved. It must not insert the
    // filter anew either.
    EXPECT_FALSE(store_.Update(1, "A2", Full(), error_));
    EXPECT_FALSE(error_.isEmpty());
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_HISTORIQUE_FIL").toInt(), 0);
}

// Loading a missing filter succeeds with found set to false, unlike updating one, which fails.
// Numbers are not shifted by a deletion: "B" is still number 2.
TEST_F(HistoryFilterStoreTest, DeleteRemovesOneFilterAndAMissingOneLoadsNothing) {
    ASSERT_TRUE(store_.Insert("A", Full(), error_));
    ASSERT_TRUE(store_.Insert("B", Full(), error_));
    ASSERT_TRUE(store_.Delete(1, error_)) << error_.toStdString();
    std::vector<HistoryFilterStore::Entry> entries;
    ASSERT_TRUE(store_.List(entries, error_));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 2);
    // The outputs are preset to values the store would not produce, to show that found is written
    // while the filter and the name are left alone.
    bool found = true;
    THistoryFilter kept;
    kept.eventCode = 42;
    QString name = "x";
    ASSERT_TRUE(store_.Load(1, found, kept, name, error_));
    EXPECT_FALSE(found);
    EXPECT_EQ(kept.eventCode, 42);
    EXPECT_EQ(name, "x");
}

TEST_F(HistoryFilterStoreTest, AnyNonZeroFlagReadsBackAsSet) {
    ASSERT_TRUE(store_.Insert("A", THistoryFilter{}, error_));
    // The flags get 2, -1, 7 and 1, so neither a comparison with 1 nor a test for positive values
    // would pass.
    ASSERT_TRUE(site_.Exec("UPDATE T_HISTORIQUE_FIL SET FIL_CAT_VALID = 2, FIL_COND_VALID = -1, "
                           "FIL_EVT_VALID = 7, FIL_EVT_AUT_VALID = 1"));
    bool found = false;
    THistoryFilter read;
    QString name;
    ASSERT_TRUE(store_.Load(1, found, read, name, error_));
    EXPECT_TRUE(read.categoryValid && read.conditionValid && read.eventValid && read.refusalValid);
}

// Tests the limit from both sides: one character too many is refused, exactly the maximum is
// stored. The refusal must be an error and not a silent cut.
TEST_F(HistoryFilterStoreTest, ATooLongTextFailsAndStoresNothing) {
    THistoryFilter f = Full();
    f.categoryText = QString(THistoryFilter::MaxTextLength + 1, 'x');
    EXPECT_FALSE(store_.Insert("Long", f, error_));
    EXPECT_FALSE(error_.isEmpty());
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_HISTORIQUE_FIL").toInt(), 0);
    f.categoryText = QString(THistoryFilter::MaxTextLength, 'x');
    ASSERT_TRUE(store_.Insert("Juste", f, error_)) << error_.toStdString();
    error_.clear();
    f.conditionText = QString(THistoryFilter::MaxTextLength + 1, 'y');
    // The failed insertion left no row, so "Juste" is number 1; after the refused update its old
    // condition text must still be there.
    EXPECT_FALSE(store_.Update(1, "Juste", f, error_));
    bool found = false;
    THistoryFilter read;
    QString name;
    ASSERT_TRUE(store_.Load(1, found, read, name, error_));
    EXPECT_EQ(read.conditionText, Full().conditionText);
}

TEST_F(HistoryFilterStoreTest, AClosedDatabaseFailsWithAMessage) {
    // The store asks for the connection when it is called and finds it closed; List must return
    // false with a message, not an empty list.
    site_.Connection().close();
    std::vector<HistoryFilterStore::Entry> entries;
    EXPECT_FALSE(store_.List(entries, error_));
    EXPECT_FALSE(error_.isEmpty());
}

} // namespace
} // namespace tess::test
