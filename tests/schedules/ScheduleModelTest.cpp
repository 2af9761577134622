// The step list of a schedule without a database: painting on and off, merging and splitting
// ranges, the implicit off at the end of a line, the stored count, range lookup and the copy
// of a day line.
#include "workstation/schedules/ScheduleModel.h"

#include "tests/support/QStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Checks how painting changes a schedule's ordered list of on and off steps, using minutes counted
// from the start of a day line. A table of cases pairs a painting function with the resulting
// steps, written as text, and the number of steps that would be stored. The two can differ,
// because an off at 24:00 is in the list but is not counted. Separate tests look up ranges by
// minute and go past the limit of 48.
constexpr int H(int hours, int minutes = 0) {
    return hours * 60 + minutes;
}
// The minute after the last one of a line, 1440, printed as 24:00. It serves only as the end of a
// range.
constexpr int kMidnight = ScheduleModel::EndOfLine;

// The list as "1+08:00 1-24:00": day line, on (+) or off (-), time.
QString Text(const ScheduleModel& model) {
    QStringList parts;
    // The hours and minutes are worked out by hand because the end of the line must print as
    // 24:00, a time QTime cannot hold.
    for (const TPasHoraire& s : model.Steps())
        parts << QStringLiteral("%1%2%3:%4")
                     .arg(s.day)
                     .arg(s.on ? '+' : '-')
                     .arg(s.minute / 60, 2, 10, QLatin1Char('0'))
                     .arg(s.minute % 60, 2, 10, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

// The name also becomes the test's name, so it must be unique and hold only letters, digits and
// underscores. The stored count is one less than the steps shown for each line that ends at 24:00.
struct PaintCase {
    const char* name;
    std::function<void(ScheduleModel&)> paint;
    const char* steps;
    int stored;
};

class ScheduleModelPaintTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(ScheduleModelPaintTest, GivesTheSteps) {
    ScheduleModel model(TScheduleRecord::AutomationSchedules(), 3);
    int changes = 0;
    // Set before painting so that every notification is counted. The test asks for at least one,
    // not for one per call.
    model.StepsChanged = [&] { ++changes; };
    GetParam().paint(model);
    EXPECT_EQ(Text(model), QString::fromLatin1(GetParam().steps));
    EXPECT_EQ(model.StoredStepCount(), GetParam().stored);
    EXPECT_EQ(model.CounterText(), QStringLiteral("%1/48").arg(GetParam().stored));
    // The comparison is on the characters, not the pointers. Only the case that paints nothing is
    // exempt: switching off part of an empty line must still notify, although the list stays
    // empty.
    if (QByteArray(GetParam().name) != "empty")
        EXPECT_GT(changes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleModelPaintTest,
    ::testing::Values(
        PaintCase{"empty", [](ScheduleModel&) {}, "", 0},
        // The range open to the end of the line stores one step: the implicit off is no step.
        PaintCase{"to_end_of_line", [](ScheduleModel& m) { m.PaintOnRange(1, H(8), kMidnight); },
                  "1+08:00 1-24:00", 1},
        PaintCase{"off_inside_open_range",
                  [](ScheduleModel& m) {
                      // The off cuts 08:00-24:00 into 08:00-10:00 and 11:00-24:00. That makes four
                      // steps, of which the last is the implicit off, so three are stored.
                      m.PaintOnRange(1, H(8), kMidnight);
                      m.PaintOffRange(1, H(10), H(11));
                  },
                  "1+08:00 1-10:00 1+11:00 1-24:00", 3},
        PaintCase{"touching_after_merges",
                  [](ScheduleModel& m) {
                      m.PaintOnRange(1, H(8), H(10));
                      m.PaintOnRange(1, H(10), H(12));
                  },
                  "1+08:00 1-12:00", 2},
        PaintCase{"touching_before_merges",
                  [](ScheduleModel& m) {
                      m.PaintOnRange(2, H(10), H(12));
                      m.PaintOnRange(2, H(8), H(10));
                  },
                  "2+08:00 2-12:00", 2},
        PaintCase{"overlap_merges",
                  [](ScheduleModel& m) {
                      // The third range starts inside the first and ends inside the second. The
                      // steps at 10:00 and 14:00 between them disappear, leaving a single range
                      // from 08:00 to 16:00.
                      m.PaintOnRange(3, H(8), H(10));
                      m.PaintOnRange(3, H(14), H(16));
                      m.PaintOnRange(3, H(9), H(15));
                  },
                  "3+08:00 3-16:00", 2},
        PaintCase{"off_exactly_over_range_removes_both",
                  [](ScheduleModel& m) {
                      m.PaintOnRange(1, H(8), H(10));
                      m.PaintOnRange(1, H(14), H(16));
                      m.PaintOffRange(1, H(8), H(10));
                  },
                  "1+14:00 1-16:00", 2},
        PaintCase{"off_over_the_end_of_an_open_range",
                  [](ScheduleModel& m) {
                      // The implicit off gives way to a real one at 20:00, which counts, so the
                      // stored number rises from one to two while the list still has two steps.
                      m.PaintOnRange(8, H(6), kMidnight);
                      m.PaintOffRange(8, H(20), kMidnight);
                  },
                  "8+06:00 8-20:00", 2},
        PaintCase{"off_on_empty_line_adds_nothing",
                  [](ScheduleModel& m) { m.PaintOffRange(4, H(8), H(9)); }, "", 0},
        PaintCase{"lines_kept_apart_and_in_order",
                  [](ScheduleModel& m) {
                      m.PaintOnRange(7, H(1), H(2));
                      m.PaintOnRange(1, H(3), H(4));
                      m.PaintOnRange(7, H(0), H(0, 30));
                  },
                  "1+03:00 1-04:00 7+00:00 7-00:30 7+01:00 7-02:00", 6},
        PaintCase{"remove_range_steps",
                  [](ScheduleModel& m) {
                      // Takes the exact bounds of an existing range, with 24:00 as the end of an
                      // open one, and drops both of its steps.
                      m.PaintOnRange(1, H(8), H(10));
                      m.PaintOnRange(1, H(14), kMidnight);
                      m.RemoveRangeSteps(1, H(14), kMidnight);
                  },
                  "1+08:00 1-10:00", 2},
        PaintCase{"duplicate_onto_itself_changes_nothing",
                  [](ScheduleModel& m) {
                      // With the same source and target, a copy that emptied the target before
                      // reading the source would lose the line.
                      m.PaintOnRange(1, H(8), kMidnight);
                      m.DuplicateDay(1, 1);
                  },
                  "1+08:00 1-24:00", 1},
        PaintCase{"duplicate_monday_onto_tuesday_replaces_tuesday",
                  [](ScheduleModel& m) {
                      // Tuesday's own 14:00-15:00 must vanish, since the copy replaces the line
                      // instead of merging into it. Both lines then end with an implicit off, so
                      // six of the eight steps are stored.
                      m.PaintOnRange(2, H(14), H(15));
                      m.PaintOnRange(1, H(8), H(9));
                      m.PaintOnRange(1, H(20), kMidnight);
                      m.DuplicateDay(1, 2);
                  },
                  "1+08:00 1-09:00 1+20:00 1-24:00 2+08:00 2-09:00 2+20:00 2-24:00", 6}),
    [](const ::testing::TestParamInfo<PaintCase>& info) { return info.param.name; });

// A range holds its on minute but not its off minute: for 08:00-10:00, 09:59 is inside and 10:00
// is not. For an open range the reported end is 1440.
TEST(ScheduleModelTest, FindRangeAtTheOnAndTheOffMinute) {
    ScheduleModel model(TScheduleRecord::UserSchedules(), 1);
    model.PaintOnRange(1, H(8), H(10));
    model.PaintOnRange(1, H(20), kMidnight);
    struct Case {
        int minute;
        bool inside;
        int start;
        int end;
    };
    for (const Case& c :
         {Case{H(8), true, H(8), H(10)}, Case{H(9, 59), true, H(8), H(10)},
          Case{H(10), false, 0, 0}, Case{H(7, 59), false, 0, 0},
          Case{H(20), true, H(20), kMidnight}, Case{H(23, 59), true, H(20), kMidnight}}) {
        // Starts from values no range can have, so a lookup that returns true without filling the
        // bounds fails the checks below.
        int start = -1;
        int end = -1;
        EXPECT_EQ(model.FindRangeAt(1, c.minute, start, end), c.inside) << c.minute;
        if (c.inside) {
            EXPECT_EQ(start, c.start) << c.minute;
            EXPECT_EQ(end, c.end) << c.minute;
        }
    }
    int start = 0;
    int end = 0;
    EXPECT_FALSE(model.FindRangeAt(2, H(9), start, end));
}

// Eight lines with four half-hour ranges each give 8 x 4 x 2 = 64 steps. The ranges start two
// hours apart, so none merge, and none reaches 24:00, so every step counts.
TEST(ScheduleModelTest, PaintingMayGoPastTheLimitWhichTheCounterShows) {
    ScheduleModel model(TScheduleRecord::AutomationSchedules(), 1);
    for (int day = 1; day <= 8; ++day)
        for (int hour = 0; hour < 4; ++hour)
            model.PaintOnRange(day, H(hour * 2), H(hour * 2, 30));
    EXPECT_EQ(model.StoredStepCount(), 64);
    EXPECT_EQ(model.CounterText(), QStringLiteral("64/48"));
    EXPECT_FALSE(model.WithinLimit());
}

} // namespace
} // namespace tess::test
