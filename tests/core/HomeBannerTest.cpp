// The home window's banner beside the page title: centred while the title leaves it room, right
// of a long title, below it where the panel is too narrow for both.
#include "workstation/core/HomeBanner.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

const QSize Banner(340, 53);

struct BannerCase {
    const char* name;
    int panelWidth;
    QRect title;
    QPoint place;
};

void PrintTo(const BannerCase& c, std::ostream* out) {
    *out << c.name;
}

class HomeBannerTest : public ::testing::TestWithParam<BannerCase> {};

TEST_P(HomeBannerTest, NeverOverTheTitle) {
    const BannerCase& c = GetParam();
    const QPoint place = HomeBanner::Place(c.panelWidth, Banner, c.title);
    EXPECT_EQ(place, c.place);
    EXPECT_FALSE(QRect(place, Banner).intersects(c.title));
    EXPECT_LE(place.x() + Banner.width(), c.panelWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, HomeBannerTest,
    ::testing::Values(
        // A wide panel, "Accueil": centred as always.
        BannerCase{"WidePanelShortTitle", 1440, QRect(24, 16, 130, 45), {550, 25}},
        // The minimum width with the navigation bar, "Mantenimiento": right of the title.
        BannerCase{"MinimumWidthLongTitle", 864, QRect(24, 16, 280, 45), {328, 25}},
        // Narrower still: below the title, centred.
        BannerCase{"TooNarrowForBoth", 600, QRect(24, 16, 280, 45), {130, 73}},
        // No title yet.
        BannerCase{"NoTitle", 864, QRect(), {262, 25}}),
    [](const ::testing::TestParamInfo<BannerCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::test
