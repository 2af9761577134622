// The number rules of the enrolment dialogs: identity, adding, typed entry with the length,
// random draws, batches, capacity, the sector mask and the use of enroller numbers by mode.
#include "workstation/users/EnrolmentRules.h"
#include "common/texts/MessageTable.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tess;
using Rules = tess::EnrolmentRules;

namespace {

// The type is the second half of an identifier's key: one number may exist once as a badge and
// once as a code.
constexpr qint32 kBadge = 0;
constexpr qint32 kCode = 1;

// Lists the pending numbers in the order they were added and drops their types, so a number
// pending under both types appears twice.
QStringList Numbers(const EnrolmentIdentifiers& identifiers) {
    QStringList numbers;
    for (const auto& entry : identifiers.Pending())
        numbers << entry.first;
    return numbers;
}

TEST(EnrolmentRulesTest, TextsAreTheMessageTables) {
    // The rules return message numbers, so the texts behind them are checked once here and the
    // other tests compare numbers only.
    EXPECT_EQ(MessageTable::Textes(Rules::TextExists), "Cet identifiant existe déjà");
    EXPECT_EQ(MessageTable::Textes(Rules::TextBadLength),
              "La longueur de l'identifiant est incorrecte (4 à 16 chiffres)");
}

TEST(EnrolmentRulesTest, SameIdentifierIsSameNumberTextAndSameType) {
    EnrolmentIdentifiers identifiers;
    // Known identifiers block a duplicate but are not pending, so this entry never appears in
    // Numbers().
    identifiers.SetKnown({{"0123", kBadge}});
    // Three digits are below the minimum of 4, so the length is what refuses this one.
    EXPECT_EQ(Rules::AddIdentifier(identifiers, "123", kBadge), Rules::TextBadLength);
    EXPECT_EQ(Rules::AddIdentifier(identifiers, "0123", kBadge), Rules::TextExists);
    EXPECT_EQ(Rules::AddIdentifier(identifiers, "0123", kCode), Rules::NoText);
    // Numbers are compared as text: "00123" and "0123" have the same value but are two
    // identifiers.
    EXPECT_EQ(Rules::AddIdentifier(identifiers, "00123", kBadge), Rules::NoText);
    EXPECT_EQ(Rules::AddIdentifier(identifiers, "5555", kBadge), Rules::NoText);
    EXPECT_EQ(Rules::AddIdentifier(identifiers, "5555", kCode), Rules::NoText);
    EXPECT_EQ(Rules::AddIdentifier(identifiers, "5555", kBadge), Rules::TextExists);
    // The upper bound is inclusive: 17 digits are refused and 16 accepted.
    EXPECT_EQ(Rules::AddIdentifier(identifiers, QString(17, '1'), kBadge), Rules::TextBadLength);
    EXPECT_EQ(Rules::AddIdentifier(identifiers, QString(16, '1'), kBadge), Rules::NoText);
    EXPECT_EQ(Numbers(identifiers),
              (QStringList{"0123", "00123", "5555", "5555", "1111111111111111"}));

    // Removal matches number and type together, so the "5555" left in the list is the code, and
    // the known badge "0123" is not affected by removing the code "0123".
    identifiers.RemovePending({{"5555", kBadge}, {"0123", kCode}});
    EXPECT_EQ(Numbers(identifiers), (QStringList{"00123", "5555", "1111111111111111"}));
    EXPECT_FALSE(identifiers.IdentifierExists("5555", kBadge));
    EXPECT_TRUE(identifiers.IdentifierExists("5555", kCode));
    EXPECT_TRUE(identifiers.IdentifierExists("0123", kBadge)); // known stays known
}

struct TypedCase {
    const char* name;
    const char* typed;
    bool ticked;
    int length;
    const char* fitted; // nullptr: refused with 89
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedEntryTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedEntryTest, FittedOrRefused) {
    const TypedCase& c = GetParam();
    // When ticked, a short number is padded to the length and a longer one refused. When not
    // ticked it comes back as typed, even "123", whose length is then a matter for AddIdentifier.
    const auto fitted = Rules::FitTypedNumber(c.typed, c.ticked, c.length);
    if (c.fitted)
        EXPECT_EQ(fitted, std::optional<QString>(c.fitted));
    else
        EXPECT_FALSE(fitted.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedEntryTest,
    ::testing::Values(TypedCase{"UntickedAsTyped", "123", false, 6, "123"},
                      TypedCase{"TickedSixPads", "123", true, 6, "000123"},
                      TypedCase{"TickedExact", "123456", true, 6, "123456"},
                      TypedCase{"SevenDigitsTickedSix", "1234567", true, 6, nullptr},
                      TypedCase{"TickedEightPads", "1234", true, 8, "00001234"},
                      TypedCase{"NineDigitsTickedEight", "123456789", true, 8, nullptr}),
    [](const auto& info) { return info.param.name; });

// A batch request with the numbers it must leave pending and the message number it must return, 0
// meaning no message.
struct BatchCase {
    const char* name;
    const char* first;
    int count;
    bool ticked;
    int length;
    QStringList added;
    int text;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTest, AddsConsecutiveNumbers) {
    const BatchCase& c = GetParam();
    EnrolmentIdentifiers identifiers;
    // The batches add badges, so of these two only "0200" stands in the way; "0201" is known as a
    // code.
    identifiers.SetKnown({{"0200", kBadge}, {"0201", kCode}});
    const Rules::BatchResult result =
        Rules::AddBatch(identifiers, c.first, c.count, c.ticked, c.length, kBadge);
    EXPECT_EQ(Numbers(identifiers), c.added);
    EXPECT_EQ(result.added, c.added.size());
    EXPECT_EQ(result.text, c.text);
}

// The width typed is kept until the value outgrows it: "0098" leads to "0100", "9998" to "10000".
// From "0199", "0200" is skipped and reported as 87, yet "0201" is still added. A count that would
// pass 16 digits keeps what was added before. Unlike typed entry, a ticked batch does not pad: 7
// digits for a length of 8 give 89 and add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTest,
    ::testing::Values(
        BatchCase{"KeepsTypedWidth", "0098", 3, false, 13, {"0098", "0099", "0100"}, 0},
        BatchCase{"WidthGrows", "9998", 3, false, 13, {"9998", "9999", "10000"}, 0},
        BatchCase{"OneDigitEntries", "5", 2, false, 13, {"5", "6"}, 0},
        BatchCase{"SkipsKnownOfItsType", "0199", 3, false, 13, {"0199", "0201"}, 87},
        BatchCase{"StopsPastSixteenDigits",
                  "9999999999999998",
                  3,
                  false,
                  13,
                  {"9999999999999998", "9999999999999999"},
                  87},
        BatchCase{"TickedEightWithSevenDigits", "1234567", 3, true, 8, {}, 89},
        BatchCase{"TickedAtItsWidth", "1234567", 1, true, 7, {"1234567"}, 0},
        BatchCase{"CountZeroDoesNothing", "1234", 0, false, 13, {}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(EnrolmentRulesTest, RandomDrawGivesAFreeNumberOfItsLengthOrNoneWhenFull) {
    // The fixed seed makes the draws repeatable. All draws share this generator, so adding or
    // moving one changes the numbers that later ones see.
    QRandomGenerator generator(42);
    EnrolmentIdentifiers identifiers;
    QList<EnrolmentIdentifiers::Entry> known;
    // Marks all four-digit badges from 0000 to 9999 as known except 4321.
    for (int i = 0; i < 10000; ++i)
        if (i != 4321)
            known.push_back({QString::number(i).rightJustified(4, '0'), kBadge});
    identifiers.SetKnown(known);
    // One free number among 10000: found within the attempts on this seed, of the right type.
    EXPECT_EQ(Rules::DrawRandomNumber(identifiers, 4, kBadge, generator),
              std::optional<QString>("4321"));
    // The known numbers are all badges, so for a code the whole range is free and only the size
    // can be checked.
    const auto code = Rules::DrawRandomNumber(identifiers, 4, kCode, generator);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->size(), 4);

    // A pending number counts as taken like a known one. The range is now full, and the draw must
    // give up with no value rather than loop.
    identifiers.AddPending("4321", kBadge);
    EXPECT_FALSE(Rules::DrawRandomNumber(identifiers, 4, kBadge, generator).has_value());
    EXPECT_FALSE(Rules::DrawRandomNumber(identifiers, 0, kBadge, generator).has_value());
    const auto sixteen = Rules::DrawRandomNumber(identifiers, 16, kBadge, generator);
    ASSERT_TRUE(sixteen.has_value());
    EXPECT_EQ(sixteen->size(), 16);
    EXPECT_EQ(Rules::FieldValue("13"), 13);
    // Text that is not a number reads as 0, and a draw of length 0 gives no number, as checked
    // above.
    EXPECT_EQ(Rules::FieldValue("abc"), 0);
}

TEST(EnrolmentRulesTest, CapacityCountsActiveAndPending) {
    // The limit of 20000 is inclusive: 19995 + 5 just fits and 19995 + 6 does not.
    EXPECT_TRUE(Rules::HasCapacity(19995, 5));
    EXPECT_FALSE(Rules::HasCapacity(19995, 6));
    EXPECT_FALSE(Rules::HasCapacity(20000, 1));
    EXPECT_TRUE(Rules::HasCapacity(0, 20000));
}

TEST(EnrolmentRulesTest, SectorMaskKeepsUnlistedBitsAndTheTicksOfListedOnes) {
    // Sector n is bit n - 1, and all 32 bits start set. Clearing sectors 1 and 3 takes away 1 and
    // 4, so 4294967295 becomes 4294967290.
    EXPECT_EQ(Rules::SectorMask({{1, false}, {2, true}, {3, false}}), 4294967290u);
    EXPECT_EQ(Rules::SectorMask({}), 4294967295u);
    EXPECT_EQ(Rules::SectorMask({{32, false}}), 0x7FFFFFFFu);
    EXPECT_EQ(Rules::SectorMask({{1, true}, {32, true}}), 4294967295u);
    // Sectors run from 1 to 32; a number outside that range has no bit, so the result is no mask
    // at all rather than a partial one.
    EXPECT_FALSE(Rules::SectorMask({{33, true}}).has_value());
    EXPECT_FALSE(Rules::SectorMask({{0, true}}).has_value());
    // A restricted operator's unlisted bits are his own only.
    EXPECT_EQ(Rules::SectorMask({{1, false}, {2, true}}, 0b10011u), 0b10010u);
    // With no sector listed, the operator's own mask comes back unchanged.
    EXPECT_EQ(Rules::SectorMask({}, 0b100u), 0b100u);
}

TEST(EnrolmentRulesTest, EnrollerNumbersByMode) {
    using Use = Rules::EnrollerNumberUse;
    EXPECT_EQ(Rules::UseOfEnrollerNumber(Rules::Mode::Enroller), Use::AddIdentifier);
    EXPECT_EQ(Rules::UseOfEnrollerNumber(Rules::Mode::Typed), Use::FillNumberField);
    EXPECT_EQ(Rules::UseOfEnrollerNumber(Rules::Mode::Batch), Use::FillFirstNumber);
    // Random mode draws its own numbers, so a reading that arrives then is discarded.
    EXPECT_EQ(Rules::UseOfEnrollerNumber(Rules::Mode::Random), Use::Drop);
}

} // namespace
