// Where the notification window goes without a notification area: clear of every window shown,
// as near as it can to the bottom right of the work area, else minimised.
#include "notification/WindowPlacement.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

const QRect Area(0, 0, 1600, 1000);
const QSize Frame(460, 320);
constexpr int Margin = 5;

struct Case {
    const char* name;
    QList<QRect> others;
    bool minimised;
    QPoint topLeft;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class WindowPlacementTest : public ::testing::TestWithParam<Case> {};

TEST_P(WindowPlacementTest, TakesTheFreePlaceNearestTheBottomRight) {
    const Case& c = GetParam();
    const WindowPlacement::Place place =
        WindowPlacement::Find(Area, Frame, c.others, Margin, Margin);
    ASSERT_EQ(place.minimised, c.minimised);
    if (c.minimised)
        return;
    EXPECT_EQ(place.topLeft, c.topLeft);
    const QRect taken(place.topLeft, Frame);
    EXPECT_TRUE(Area.contains(taken));
    for (const QRect& other : c.others)
        EXPECT_FALSE(other.intersects(taken)) << "covers " << other.x() << "," << other.y();
}

INSTANTIATE_TEST_SUITE_P(
    Places, WindowPlacementTest,
    ::testing::Values(
        // Nothing shown: the bottom right, as beside a notification area.
        Case{"Empty", {}, false, {1600 - 460 - 5, 1000 - 320 - 5}},
        // The workstation's home window at the top left: the bottom right stays free.
        Case{"HomeWindowTopLeft", {QRect(0, 0, 1044, 786)}, false, {1135, 675}},
        // An import wizard over the home window and an export window reaching to the bottom
        // right: the window goes above the export window, not over its buttons.
        Case{"WizardAndExportWindow",
             {QRect(0, 0, 1044, 786), QRect(300, 200, 600, 450), QRect(800, 450, 700, 450)},
             false,
             {1135, 130}},
        // A window along the bottom: above it, at the right edge.
        Case{"BandAlongTheBottom", {QRect(0, 700, 1600, 300)}, false, {1135, 380}},
        // The whole work area taken (a maximised workstation): minimised.
        Case{"Maximised", {QRect(0, 0, 1600, 1000)}, true, {}},
        // Free room too small anywhere: minimised.
        Case{"NoRoomLeft", {QRect(0, 0, 1200, 1000), QRect(1200, 0, 400, 1000)}, true, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::test
