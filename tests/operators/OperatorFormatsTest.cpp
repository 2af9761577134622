// The stored formats of an operator: rights types, OPR_GROUPE and the sector mask.
#include "workstation/operators/OperatorGroup.h"
#include "workstation/operators/TRightsType.h"
#include "workstation/operators/TSectorMask.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tess;

TEST(OperatorFormatsTest, RightsTypesHaveTheirCaptionsAndLetters) {
    struct Case {
        qint32 type;
        int index;
        const char* caption;
        const char* letter;
    };
    const Case cases[] = {
        {1, 254, "Administrateur", "A"},
        {2, 241, "Maintenance", "M"},
        {3, 255, "Standard", "S"},
        {4, 253, "Personnalisé", "P"},
        {0, -1, "", ""},
        {5, -1, "", ""},
        {-1, -1, "", ""},
    };
    for (const Case& c : cases) {
        // In the table, index -1 marks a number that is no rights type, so one column drives both
        // this check and the caption index.
        EXPECT_EQ(IsRightsType(c.type), c.index >= 0) << c.type;
        EXPECT_EQ(RightsTypeCaptionIndex(c.type), c.index) << c.type;
        EXPECT_EQ(RightsTypeCaption(c.type), QString::fromUtf8(c.caption)) << c.type;
        EXPECT_EQ(RightsTypeLetter(c.type), c.letter) << c.type;
    }
    EXPECT_EQ(RightsTypes(), (QList<TRightsType>{RightsTypeAdministrateur, RightsTypeMaintenance,
                                                 RightsTypeStandard, RightsTypePersonnalise}));
}

TEST(OperatorFormatsTest, OperatorGroupPacksAndUnpacks) {
    struct Case {
        OperatorGroup group;
        qint32 packed;
    };
    // The type sits in bits 0 to 3, the rights model item in bits 4 to 7 and the filter model item
    // in bits 8 to 11. So {2, 1, 2} gives 2 + 1 * 16 + 2 * 256 = 530, and {4, 15, 15} fills both
    // item parts: 0xFF4.
    const Case cases[] = {
        {{2, 1, 2}, 530}, // type 2, rights model item 1, filter model item 2
        {{3, 0, 0}, OperatorGroup::NewOperatorValue},
        {{4, 2, 2}, 548},
        {{1, 0, 1}, 257},
        {{4, 15, 15}, 0xFF4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.group.Pack(), c.packed) << c.packed;
        EXPECT_EQ(OperatorGroup::Unpack(c.packed), c.group) << c.packed;
    }
    // A bare type number is a valid packed value: both model items read as 0.
    EXPECT_EQ(OperatorGroup::Unpack(3), (OperatorGroup{RightsTypeStandard, 0, 0}));
    // What a type-2 operator saved with rights model item 1 and filter model item 2 stores.
    EXPECT_EQ(RightsTypeLetter(OperatorGroup::Unpack(530).RightsType), "M");
    // Readers ignore bits 12 and up.
    EXPECT_EQ(OperatorGroup::Unpack(0x7123), (OperatorGroup{3, 2, 1}));
    // With all bits set each part reads 15, not -1: the sign must not come through when the value
    // is unpacked.
    EXPECT_EQ(OperatorGroup::Unpack(-1), (OperatorGroup{15, 15, 15}));
}

TEST(OperatorFormatsTest, NoPartSpillsIntoAnother) {
    // An unselected radio item (-1) stays within its own four bits; the type survives.
    const qint32 packed = OperatorGroup{2, -1, -1}.Pack();
    // Shifted without a mask, -1 would set all the higher bits too and make the packed value
    // negative.
    EXPECT_GE(packed, 0);
    EXPECT_LT(packed, 0x1000);
    EXPECT_EQ(OperatorGroup::Unpack(packed).RightsType, 2);
    // 16 needs a fifth bit, which is cut off. Kept, it would give 2 + 16 * 16 = 258, which reads
    // as filter model item 1.
    EXPECT_EQ((OperatorGroup{2, 16, 0}.Pack()), 2);
}

TEST(OperatorFormatsTest, SectorMaskHoldsTheCheckedSectors) {
    struct Case {
        QList<TSectorCheck> sectors;
        qint32 mask;
    };
    // Sector n owns bit n - 1: sectors 1 and 4 give 1 + 8 = 9, and adding sector 2 gives 11.
    // Sector 32 lands on the sign bit, hence INT_MIN.
    const Case cases[] = {
        {{{1, true}, {2, false}, {4, true}}, 9},
        {{{1, true}, {2, true}, {4, true}}, 11},
        {{{1, false}, {2, false}, {4, false}}, 0},
        {{}, 0},
        {{{32, true}}, INT_MIN},
        {{{0, true}, {33, true}, {-1, true}, {3, true}}, 4}, // ids without a bit add nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSectorMask::FromChecks(c.sectors), c.mask) << c.mask;
    QList<TSectorCheck> all;
    for (qint32 id = 1; id <= 32; ++id)
        all.append({id, true});
    EXPECT_EQ(TSectorMask::FromChecks(all), TSectorMask::AllSectors);
}

TEST(OperatorFormatsTest, SectorMaskAllowsItsSectors) {
    struct Case {
        qint32 mask;
        qint32 sector;
        bool allowed;
    };
    // Mask 5 is 1 + 4, so it holds sectors 1 and 3. Sectors 0 and 33 are refused even when all
    // bits are set, so the id's range has to be tested apart from the mask.
    const Case cases[] = {
        {5, 1, true},   {5, 3, true},        {5, 4, false},        {-1, 1, true},
        {-1, 32, true}, {-1, 0, false},      {-1, 33, false},      {0, 1, false},
        {9, 4, true},   {INT_MIN, 32, true}, {INT_MIN, 31, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSectorMask::Allows(c.mask, c.sector), c.allowed) << c.mask << " " << c.sector;
}
