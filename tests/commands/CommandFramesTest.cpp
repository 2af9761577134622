// The bytes of every command frame and the reading of every answer, as tables of cases.
#include "common/commands/TCommandAnswer.h"
#include "common/commands/TCommandFrame.h"
#include "common/commands/TCommandTargets.h"

#include <gtest/gtest.h>

using namespace tess;
using Frame = TCommandFrame;

namespace {

// fromHex skips characters that are not hex digits, so an expected string may be split or spaced
// freely, and a mistyped digit shows only as a shorter array in the comparison.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// One row of the table: the frame is already built when the row is made, and the expected bytes
// are kept as hex. Adjacent literals join into one string, so splitting them after byte 3 or byte
// 4 only sets the letter and the index apart for the reader.
struct FrameCase {
    const char* name;
    QByteArray built;
    const char* expected; // hex
};

class CommandFrameBytesTest : public ::testing::TestWithParam<FrameCase> {};

// Both sides are turned back into spaced hex before they are compared, so a failure prints two
// readable rows of bytes instead of raw binary.
TEST_P(CommandFrameBytesTest, BytesAsSent) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(c.built.toHex(' '), Hex(c.expected).toHex(' '));
}

// In binary the year goes out as its last two digits: 26, 12, 14 gives 1a 0c 0e, and 15:40:07
// gives 0f 28 07. Each field has a different value, so two swapped fields would change the bytes.
const QDate kDate(2026, 12, 14);
const QTime kTime(15, 40, 7);

// Each head has six bytes: 07 for a query or 08 for a command, the object class, the action, a
// letter or a small value, then an index with its high byte first. Numbers counted from 1 are sent
// less one, so user 300 goes as 299, 01 2b. A reader number is cut down to its index within its
// controller: 130 leaves 00 02 and 639 leaves 00 3f. The controller number is not in the bytes, so
// the caller has to pick the right slot for the frame.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, CommandFrameBytesTest,
    ::testing::Values(
        FrameCase{"ClockQuery", Frame::ClockQuery(), "070101000000"},
        // 13 bytes: mode letter, yy mm dd hh nn ss in binary.
        FrameCase{"ClockCommand", Frame::ClockCommand('O', kDate, kTime),
                  "080101000000"
                  "4f"
                  "1a0c0e"
                  "0f2807"},
        FrameCase{"ReaderQuery", Frame::ReaderQuery(), "070201000000"},
        FrameCase{"ReaderOpen", Frame::ReaderCommand(Frame::TReaderAction::Open, 130),
                  "080202000002"},
        FrameCase{"ReaderValidate", Frame::ReaderCommand(Frame::TReaderAction::Validate, 64),
                  "080201"
                  "4f"
                  "0000"},
        FrameCase{"ReaderExclude", Frame::ReaderCommand(Frame::TReaderAction::Exclude, 63),
                  "080201"
                  "45"
                  "003f"},
        FrameCase{"ReaderControlled", Frame::ReaderCommand(Frame::TReaderAction::Controlled, 1),
                  "080203010001"},
        FrameCase{"ReaderFree", Frame::ReaderCommand(Frame::TReaderAction::Free, 0),
                  "080203020000"},
        FrameCase{"ReaderBlocked", Frame::ReaderCommand(Frame::TReaderAction::Blocked, 639),
                  "08020303003f"},
        FrameCase{"EnrolOn", Frame::ReaderCommand(Frame::TReaderAction::EnrolOn, 5),
                  "080204"
                  "45"
                  "0005"},
        FrameCase{"EnrolOff", Frame::ReaderCommand(Frame::TReaderAction::EnrolOff, 5),
                  "080204"
                  "46"
                  "0005"},
        FrameCase{"ApbQuery", Frame::ApbZoneQuery(), "070301000000"},
        FrameCase{"ApbValidate", Frame::ApbZoneCommand(Frame::TApbZoneAction::Validate, 1),
                  "080301"
                  "4f"
                  "0000"},
        FrameCase{"ApbExclude", Frame::ApbZoneCommand(Frame::TApbZoneAction::Exclude, 3),
                  "080301"
                  "45"
                  "0002"},
        FrameCase{"ApbResetCount", Frame::ApbZoneCommand(Frame::TApbZoneAction::ResetCount, 16),
                  "08030200000f"},
        FrameCase{"UserLocalisation", Frame::UserLocalisationQuery(300), "07040100012b"},
        FrameCase{"UserForbidden", Frame::UserStatusCommand(0, 1), "080401000000"},
        FrameCase{"UserVisitor", Frame::UserStatusCommand(4, 300), "08040104012b"},
        FrameCase{"UserApbReset", Frame::UserApbResetCommand(300), "08040200012b"},
        // 14 bytes: BDG_NUMERO two digits a byte, 0 as 0xA, zero-filled.
        FrameCase{"Identifier", Frame::IdentifierCommand(1, 2, 300, "1234509"),
                  "08050102012b"
                  "12345a90"
                  "00000000"},
        FrameCase{"IdentifierTakenOff", Frame::IdentifierCommand(3, 5, 1, "7"),
                  "080503050000"
                  "70000000"
                  "00000000"},
        FrameCase{"FamilyZeroValidate",
                  Frame::ValidationCommand(ocFamilies, true, Frame::EntityIndex(ocFamilies, 0)),
                  "080701"
                  "4f"
                  "0000"},
        FrameCase{
            "ReaderGroupOneExclude",
            Frame::ValidationCommand(ocReaderGroups, false, Frame::EntityIndex(ocReaderGroups, 1)),
            "080601"
            "45"
            "0000"},
        FrameCase{"LiftGroupQuery", Frame::ValidationQuery(ocLiftGroups), "070d01000000"},
        FrameCase{
            "HolidayGroupFive",
            Frame::ValidationCommand(ocHolidayGroups, true, Frame::EntityIndex(ocHolidayGroups, 5)),
            "080b01"
            "4f"
            "0004"},
        FrameCase{"CrisisQuery", Frame::CrisisQuery(), "070e01000000"},
        FrameCase{"CrisisOn", Frame::CrisisCommand(true),
                  "080e01"
                  "4f"
                  "0000"},
        FrameCase{"CrisisOff", Frame::CrisisCommand(false),
                  "080e01"
                  "4e"
                  "0000"},
        FrameCase{"FactoryErase", Frame::FactoryCommand(Frame::TFactoryAction::EraseSettings),
                  "081001000000"},
        FrameCase{"FactoryRestart", Frame::FactoryCommand(Frame::TFactoryAction::Restart),
                  "081004000000"},
        FrameCase{"FactoryHistory", Frame::FactoryCommand(Frame::TFactoryAction::RecoverHistory),
                  "081005000000"},
        FrameCase{"DiagnosticTypes", Frame::DiagnosticQuery(1), "071101000000"},
        FrameCase{"DiagnosticStates", Frame::DiagnosticQuery(3), "071103000000"},
        FrameCase{"StatusCheck", Frame::StatusCheck(), "071500000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock adds seven data bytes to the head of six, the identifier eight. Eight bytes hold
// sixteen digits, so the number of twenty digits checks that an overlong one does not lengthen the
// frame.
TEST(CommandFrameTest, OnlyTheClockAndIdentifierCommandsCarryData) {
    EXPECT_EQ(Frame::ClockCommand('N', kDate, kTime).size(), 13);
    EXPECT_EQ(Frame::IdentifierCommand(1, 1, 1, "12345678901234567890").size(), 14);
    for (const QByteArray& frame :
         {Frame::ClockQuery(), Frame::ReaderQuery(), Frame::ApbZoneQuery(),
          Frame::UserStatusCommand(1, 2), Frame::ValidationQuery(ocSectors), Frame::CrisisQuery(),
          Frame::FactoryCommand(Frame::TFactoryAction::Restart), Frame::DiagnosticQuery(2),
          Frame::StatusCheck()})
        EXPECT_EQ(frame.size(), 6) << frame.toHex(' ').constData();
}

// The cases sit on both sides of a controller's boundary: 63 is the last reader of controller 1
// and 64 the first of controller 2. For 130, two full controllers of 64 leave 2, hence controller
// 3, index 2; for 639, nine leave 63, hence controller 10.
TEST(CommandFrameTest, ReaderNumberGivesControllerAndIndex) {
    // NUM_LECT = (controller - 1) x 64 + (bus - 1) x 16 + address x 2 + (reader - 1).
    struct {
        int numLect, controller, index;
    } cases[] = {{0, 1, 0}, {63, 1, 63}, {64, 2, 0}, {130, 3, 2}, {639, 10, 63}};
    for (const auto& c : cases) {
        EXPECT_EQ(Frame::ReaderController(c.numLect), c.controller) << c.numLect;
        EXPECT_EQ(Frame::ReaderIndex(c.numLect), c.index) << c.numLect;
    }
}

// Families are numbered from 0 and keep their number as index, while the other validation classes
// are numbered from 1 and lose one. Treating them alike would address the neighbouring entity.
TEST(CommandFrameTest, EntityIndexCountsFamiliesFromZero) {
    EXPECT_EQ(Frame::EntityIndex(ocFamilies, 0), 0);
    EXPECT_EQ(Frame::EntityIndex(ocFamilies, 7), 7);
    // The loop counts on the class values from ocReaderGroups to ocLiftGroups being contiguous,
    // with ocFamilies among them. A class inserted into that range has to be a validation class
    // too, or this test fails.
    for (int k = ocReaderGroups; k <= ocLiftGroups; ++k) {
        EXPECT_TRUE(IsValidationClass(k));
        if (k != ocFamilies)
            EXPECT_EQ(Frame::EntityIndex(TObjectClass(k), 1), 0) << k;
    }
    // These two lie just outside the range: the frames above carry 05 for identifiers, before 06
    // for reader groups, and 0e for the crisis, after 0d for lift groups.
    EXPECT_FALSE(IsValidationClass(ocCrisis));
    EXPECT_FALSE(IsValidationClass(ocIdentifiers));
}

// --- answers

// A slot as the frame leaves it: the received bytes and the NUL the link appends.
TControllerSlot Answered(const QByteArray& received) {
    TControllerSlot slot;
    slot.pending = true;
    // The stored length counts the appended NUL, so an answer of 9 bytes is stored with length 10.
    // ReceivedLength() takes that one off again, and a helper that left it out would make each
    // answer look a byte short.
    slot.StoreAnswer(received + '\0', static_cast<int>(received.size()) + 1);
    return slot;
}

// Builds a well-formed query answer: the class goes into byte 1 and the states start at byte 6,
// right after the head. With one byte a state, the state of index i is therefore byte 6 + i.
QByteArray QueryAnswer(int objectClass, const QByteArray& states) {
    QByteArray head = Hex("070001000000");
    head[1] = static_cast<char>(objectClass);
    return head + states;
}

TEST(CommandAnswerTest, ReaderStateAtItsIndexInItsControllersAnswer) {
    // Reader 130 is reader 2 of controller 3: byte 8 of controller 3's answer.
    QByteArray states(64, '\0');
    states[Frame::ReaderIndex(130)] = 0x2B;
    const TControllerSlot slot = Answered(QueryAnswer(ocReaders, states));
    const TCommandAnswer answer(slot);
    ASSERT_TRUE(answer.IsQueryAnswer());
    // Byte() counts from the start of the whole answer, head included, whereas Reader() takes the
    // index within the states: 6 + 2 = 8.
    EXPECT_EQ(answer.Byte(8), std::optional<quint8>(0x2B));

    const auto reader = answer.Reader(Frame::ReaderIndex(130));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->validity, TCommandAnswer::TReaderValidity::Valid);
    EXPECT_EQ(reader->mode, TCommandAnswer::TReaderMode::Controlled);
    EXPECT_EQ(reader->door, TCommandAnswer::TDoorContact::Open);
    EXPECT_TRUE(reader->exitButtonOpen);
    // A state 0 is a reader the controller does not know.
    EXPECT_FALSE(answer.Reader(0));
}

// The state packs four fields: bit 0 is the exit button, bits 1 and 2 the door, bits 3 and 4 the
// mode, bits 5 and 6 the validity. 0x2B is 0x20 + 0x08 + 0x02 + 0x01, so each pair holds 1: Valid,
// Controlled, Open, with the button open. The next two rows put 2 and then 3 in each pair.
TEST(CommandAnswerTest, ReaderStateBitsInGroups) {
    using V = TCommandAnswer::TReaderValidity;
    using M = TCommandAnswer::TReaderMode;
    using D = TCommandAnswer::TDoorContact;
    struct {
        quint8 state;
        V validity;
        M mode;
        D door;
        bool exit;
    } cases[] = {
        {0x2B, V::Valid, M::Controlled, D::Open, true},
        {0x40 | 0x10 | 0x04, V::Excluded, M::Free, D::Alarm, false},
        {0x60 | 0x18 | 0x06 | 0x01, V::NotShown, M::Blocked, D::NotShown, true},
        {0x80, V::NotShown, M::NotShown, D::Closed, false}, // bit 7 is not read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const auto reader = TCommandAnswer::DecodeReaderState(c.state);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->validity, c.validity);
        EXPECT_EQ(reader->mode, c.mode);
        EXPECT_EQ(reader->door, c.door);
        EXPECT_EQ(reader->exitButtonOpen, c.exit);
    }
    // Only a byte that is 0 as a whole means an unknown reader. 0x80 above has its four fields at
    // 0 too, yet it is decoded, because the byte itself is not 0.
    EXPECT_FALSE(TCommandAnswer::DecodeReaderState(0));
}

TEST(CommandAnswerTest, ApbZoneOfFourBytes) {
    // Each zone is a validity letter, a count with its high byte first and a threshold letter.
    // Zone n starts at byte 6 + 4 x (n - 1), so zone 3 starts at byte 14. Zone 1 carries 01 02,
    // which is 258; a count read low byte first would give 513.
    const QByteArray states = QByteArray("O", 1) + Hex("0102") + "O" + QByteArray(4, '\0') +
                              QByteArray("E", 1) + Hex("000c") + "N";
    const TControllerSlot slot = Answered(QueryAnswer(ocApbZones, states));
    const TCommandAnswer answer(slot);

    const auto third = answer.ApbZone(3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->validity, 'E');
    EXPECT_EQ(third->present, 12);
    EXPECT_FALSE(third->thresholdExceeded);
    const auto first = answer.ApbZone(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->present, 258);
    EXPECT_TRUE(first->thresholdExceeded);
    EXPECT_FALSE(answer.ApbZone(2)); // letter 0: unknown to the controller
    EXPECT_FALSE(answer.ApbZone(4)); // past the answer
}

TEST(CommandAnswerTest, EntitiesPastTheAnswerAreUnknownNotStale) {
    // A long answer of zone letters "O" fills the slot; a shorter one follows in the same slot:
    // the bytes beyond the short answer are the old answer's and must not be read.
    QByteArray full(TControllerSlot::DataSize - 1 - 6, 'O');
    TControllerSlot slot = Answered(QueryAnswer(ocApbZones, full));
    EXPECT_EQ(slot.length, TControllerSlot::DataSize);
    {
        const TCommandAnswer answer(slot);
        EXPECT_EQ(answer.ReceivedLength(), 511);
        EXPECT_TRUE(answer.ApbZone(126));  // bytes 506 to 509
        EXPECT_FALSE(answer.ApbZone(127)); // would need bytes 510 to 513
        EXPECT_TRUE(answer.EntityState(504));
        EXPECT_FALSE(answer.EntityState(505)); // byte 511: the appended NUL
    }
    // The explicit length of 3 keeps the zero inside the literal, which would otherwise end the
    // string after "O". Head and states make 9 bytes, and the NUL makes 10.
    slot.StoreAnswer(QueryAnswer(ocApbZones, QByteArray("O\x00\x05", 3)) + '\0', 10);
    const TCommandAnswer answer(slot);
    EXPECT_EQ(answer.ReceivedLength(), 9);
    // Zone 1 needs bytes 6 to 9, and byte 9 is the appended NUL. Taking it for the threshold
    // letter would report a zone that was only partly received.
    EXPECT_FALSE(answer.ApbZone(1)); // three of its four bytes arrived
    EXPECT_FALSE(answer.ApbZone(2));
    EXPECT_FALSE(answer.EntityState(3));
    EXPECT_FALSE(answer.State(100));
}

TEST(CommandAnswerTest, NothingIsReadFromAnUnansweredSlotOrAnotherAnswer) {
    TControllerSlot queued;
    // A query frame and its answer begin with the same two bytes, so the head alone cannot tell
    // them apart. The reader has to ask first whether the slot was answered, or the question would
    // be taken for its own answer.
    queued.Queue(Frame::CrisisQuery(), 0); // the slot still holds the frame: 07 0E ...
    const TCommandAnswer unanswered(queued);
    EXPECT_FALSE(unanswered.IsAnswered());
    EXPECT_FALSE(unanswered.IsQueryAnswer());
    EXPECT_FALSE(unanswered.CrisisLetter());
    EXPECT_FALSE(unanswered.Byte(0));
    EXPECT_FALSE(unanswered.IsAcknowledged());

    // An answered slot whose text is not a query answer: the class readers give nothing, while
    // Byte() and Text() still work because they do not depend on the head.
    const TControllerSlot refused = Answered("ERROR");
    const TCommandAnswer text(refused);
    EXPECT_FALSE(text.IsQueryAnswer());
    EXPECT_FALSE(text.CrisisLetter());
    EXPECT_EQ(text.Byte(0), std::optional<quint8>('E')); // any answer's bytes, for the check
    EXPECT_EQ(text.Text(), "ERROR");
}

TEST(CommandAnswerTest, AcknowledgementIsTheWholeText) {
    // "ACK " begins with the word and "NACK" ends with it, so a test by prefix or by search would
    // accept one of them. The temporary slot lives until the end of the full expression, long
    // enough for the call made on it.
    EXPECT_TRUE(TCommandAnswer(Answered("ACK")).IsAcknowledged());
    EXPECT_FALSE(TCommandAnswer(Answered("ACK ")).IsAcknowledged());
    EXPECT_FALSE(TCommandAnswer(Answered("NACK")).IsAcknowledged());
}

TEST(CommandAnswerTest, StatesOfTheOtherClasses) {
    // After the mode letter come the date and time, six bytes, then three bytes for the change
    // date: 1b 03 1d is year 27, month 3, day 29.
    const TControllerSlot clockSlot =
        Answered(QueryAnswer(ocClock, QByteArray("S", 1) + Hex("1a0c0e0f2807"
                                                               "1b031d")));
    const auto clock = TCommandAnswer(clockSlot).Clock();
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->mode, 'S');
    EXPECT_EQ(clock->year, 26);
    EXPECT_EQ(clock->day, 14);
    EXPECT_EQ(clock->seconds, 7);
    EXPECT_EQ(clock->changeMonth, 3);
    EXPECT_EQ(clock->changeDay, 29);
    // The mode and the year arrived but nothing after them. The whole clock is refused, so a
    // caller does not get a date that is partly made of missing bytes.
    const TControllerSlot shortClock = Answered(QueryAnswer(ocClock, "S\x1a"));
    EXPECT_FALSE(TCommandAnswer(shortClock).Clock());

    const TControllerSlot userSlot = Answered(QueryAnswer(ocUsers, Hex("0403")));
    const auto user = TCommandAnswer(userSlot).UserLocalisation();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->status, 4);
    EXPECT_EQ(user->zone, 3);

    // The third state is a zero that did arrive, kept by the explicit length. EntityState(2) is
    // empty because of its value, not because the answer ends before it.
    const TControllerSlot familySlot = Answered(QueryAnswer(ocFamilies, QByteArray("OE\0", 3)));
    const TCommandAnswer families(familySlot);
    EXPECT_EQ(families.EntityState(0), std::optional<char>('O')); // family 0 at byte 6
    EXPECT_EQ(families.EntityState(1), std::optional<char>('E'));
    EXPECT_FALSE(families.EntityState(2));

    const TControllerSlot crisisSlot = Answered(QueryAnswer(ocCrisis, "O"));
    EXPECT_EQ(TCommandAnswer(crisisSlot).CrisisLetter(), std::optional<char>('O'));
}

TEST(CommandTargetsTest, FirstTargetIsTheLowestTargetOrNone) {
    // The empty braces value-initialise the slots, so no target flag is set at the start.
    std::array<TControllerSlot, MaxControllers> queue{};
    EXPECT_EQ(TCommandTargets::FirstTarget(queue), 0);
    // The higher slot is marked first, so the result cannot come from the order of marking. Slots
    // count from 0 and controllers from 1: queue[3] gives controller 4. The 0 for no target equals
    // AllTargets, so a caller has to test for it before using the result as a controller number.
    queue[6].target = true;
    queue[3].target = true;
    EXPECT_EQ(TCommandTargets::FirstTarget(queue), 4);
    EXPECT_EQ(TCommandTargets::AllTargets, 0);
}

} // namespace
