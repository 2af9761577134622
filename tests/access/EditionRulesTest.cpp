// The plain rules of the edition windows: validity letters and the sector checks.
#include "workstation/access/SectorChecks.h"
#include "workstation/access/ValidityLetter.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tess {
namespace {

// Checks how validity letters map to flags and how sector masks decide what an operator may
// change. Blank text gives no value. Otherwise the first character alone counts: "OE" reads as O,
// and a lower-case e falls through to not valid, written back as N.
TEST(EditionRulesTest, ValidityLettersReadByTheirFirstCharacterAndWriteBack) {
    EXPECT_FALSE(ValidityLetter::FromLetter("").has_value());
    EXPECT_FALSE(ValidityLetter::FromLetter("    ").has_value());
    const struct {
        const char* read;
        bool valid;
        bool excluded;
        const char* written;
    } cases[] = {{"E", true, true, "E"},   {"E   ", true, true, "E"}, {"O", true, false, "O"},
                 {"N", false, false, "N"}, {"e", false, false, "N"},  {"OE", true, false, "O"}};
    for (const auto& c : cases) {
        const auto letter = ValidityLetter::FromLetter(c.read);
        ASSERT_TRUE(letter.has_value()) << c.read;
        EXPECT_EQ(letter->valid, c.valid) << c.read;
        EXPECT_EQ(letter->excluded, c.excluded) << c.read;
        EXPECT_EQ(letter->Letter(), c.written) << c.read;
    }
    // "Exclu" counts only while "Oui" is checked.
    EXPECT_EQ((ValidityLetter{false, true}.Letter()), "N");
}

TEST(EditionRulesTest, SectorChecks) {
    EXPECT_EQ(SectorChecks::Bit(1), 1u);
    // Sector n sits at bit n - 1, so sector 32 takes the sign bit of a 32-bit mask.
    EXPECT_EQ(SectorChecks::Bit(32), 0x80000000u);
    EXPECT_THROW(SectorChecks::Bit(0), std::out_of_range);
    EXPECT_THROW(SectorChecks::Bit(33), std::out_of_range);

    const SiteOperator admin{1, 0};
    const SiteOperator two{2, 0b0110};
    const SiteOperator all{2, -1};
    EXPECT_TRUE(SectorChecks::MayChange(0b1000, admin));
    EXPECT_TRUE(SectorChecks::MayChange(0b0100, two));
    EXPECT_TRUE(SectorChecks::MayChange(0b0110, two));
    // Sector 3 is shared, but sector 1 lies outside 0b0110; overlapping is not enough, the row
    // must lie wholly inside.
    EXPECT_FALSE(SectorChecks::MayChange(0b0101, two)); // not inside
    EXPECT_FALSE(SectorChecks::MayChange(0b1000, two)); // does not meet
    // An empty mask meets no operator, not even one with every bit set.
    EXPECT_FALSE(SectorChecks::MayChange(0, all));
    // Sector 32 alone is negative as qint32, yet must still count as a sector.
    EXPECT_TRUE(SectorChecks::MayChange(qint32(0x80000000u), all));

    using R = LastSectorRule;
    EXPECT_FALSE(SectorChecks::MayLeaveNoSector(R::RefusedUnlessAllSectors, two));
    EXPECT_TRUE(SectorChecks::MayLeaveNoSector(R::RefusedUnlessAllSectors, all));
    EXPECT_FALSE(SectorChecks::MayLeaveNoSector(R::RefusedUnlessOperator1, all));
    EXPECT_TRUE(SectorChecks::MayLeaveNoSector(R::RefusedUnlessOperator1, admin));
    EXPECT_TRUE(SectorChecks::MayLeaveNoSector(R::Allowed, two));
}

} // namespace
} // namespace tess
