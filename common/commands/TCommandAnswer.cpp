/*
 * Turns the bytes of one slot into typed states. Indexed reads go through Byte, which stops at
 * ReceivedLength; State adds the query test and skips the six-byte head, and the decoders build on
 * State, so an unanswered slot, an ACK or a short answer yields no value. The slot is held by
 * reference: it must outlive this object, and a later dispatch changes what is read.
 */
#include "common/commands/TCommandAnswer.h"

#include <algorithm>

namespace tess {

namespace {

constexpr quint8 kQueryOperation = 0x07;

} // namespace

int TCommandAnswer::ReceivedLength() const {
    // A stored "ACK" has length 4 and gives 3; a stored length of 0 is raised to 1 and gives 0,
    // not -1.
    if (!slot_.answered)
        return 0;
    // The link appends one NUL to what it received; a slot never holds more than its size.
    return std::clamp<int>(slot_.length, 1, TControllerSlot::DataSize) - 1;
}

QByteArray TCommandAnswer::Text() const {
    return slot_.answered ? slot_.AnswerText() : QByteArray();
}

bool TCommandAnswer::IsAcknowledged() const {
    return slot_.answered && slot_.AnswerText() == "ACK";
}

bool TCommandAnswer::IsQueryAnswer() const {
    const auto first = Byte(0);
    return first && *first == kQueryOperation;
}

std::optional<quint8> TCommandAnswer::Byte(int offset) const {
    // An unanswered slot has a received length of 0, so this test turns down every offset for it.
    if (offset < 0 || offset >= ReceivedLength())
        return std::nullopt;
    return static_cast<quint8>(slot_.data[static_cast<std::size_t>(offset)]);
}

std::optional<quint8> TCommandAnswer::State(int index) const {
    // A negative index must stop here: -1 would otherwise read byte 5, which belongs to the head.
    if (index < 0 || !IsQueryAnswer())
        return std::nullopt;
    return Byte(StatesOffset + index);
}

std::optional<TCommandAnswer::TClockState> TCommandAnswer::Clock() const {
    // The states are contiguous, so once index 9 is present the lower ones are too, and the lambda
    // can dereference without testing.
    if (!State(9))
        return std::nullopt;
    const auto at = [this](int index) { return static_cast<int>(*State(index)); };
    TClockState clock;
    clock.mode = static_cast<char>(at(0));
    clock.year = at(1);
    clock.month = at(2);
    clock.day = at(3);
    clock.hours = at(4);
    clock.minutes = at(5);
    clock.seconds = at(6);
    clock.changeYear = at(7);
    clock.changeMonth = at(8);
    clock.changeDay = at(9);
    return clock;
}

std::optional<TCommandAnswer::TReaderState> TCommandAnswer::Reader(int index) const {
    const auto state = State(index);
    return state ? DecodeReaderState(*state) : std::nullopt;
}

std::optional<TCommandAnswer::TReaderState> TCommandAnswer::DecodeReaderState(quint8 state) {
    if (state == 0)
        return std::nullopt;
    // Codes 0 and 3 both mean not shown. Example: 0x2B is 0 01 01 01 1 in binary, hence Valid,
    // Controlled, Open and exitButtonOpen true.
    static constexpr TReaderValidity validities[] = {
        TReaderValidity::NotShown, TReaderValidity::Valid, TReaderValidity::Excluded,
        TReaderValidity::NotShown};
    static constexpr TReaderMode modes[] = {TReaderMode::NotShown, TReaderMode::Controlled,
                                            TReaderMode::Free, TReaderMode::Blocked};
    static constexpr TDoorContact doors[] = {TDoorContact::Closed, TDoorContact::Open,
                                             TDoorContact::Alarm, TDoorContact::NotShown};
    TReaderState reader;
    reader.validity = validities[(state >> 5) & 0x03];
    reader.mode = modes[(state >> 3) & 0x03];
    reader.door = doors[(state >> 1) & 0x03];
    reader.exitButtonOpen = (state & 0x01) != 0;
    return reader;
}

std::optional<TCommandAnswer::TApbZoneState> TCommandAnswer::ApbZone(int zone) const {
    if (zone < 1)
        return std::nullopt;
    // Zone 2 starts at state 4 and needs state 7, which is answer byte 13.
    const int first = ApbZoneSize * (zone - 1);
    // All four bytes must lie in the answer: a zone cut by its end is not known.
    if (!State(first + ApbZoneSize - 1) || *State(first) == 0)
        return std::nullopt;
    TApbZoneState state;
    state.validity = static_cast<char>(*State(first));
    // High byte first: 0x01 then 0x2C gives 300.
    state.present = (*State(first + 1) << 8) | *State(first + 2);
    state.thresholdExceeded = *State(first + 3) == 'O';
    return state;
}

std::optional<TCommandAnswer::TUserLocalisation> TCommandAnswer::UserLocalisation() const {
    if (!State(1))
        return std::nullopt;
    return TUserLocalisation{*State(0), *State(1)};
}

std::optional<char> TCommandAnswer::EntityState(int index) const {
    const auto state = State(index);
    if (!state || *state == 0)
        return std::nullopt;
    return static_cast<char>(*state);
}

std::optional<char> TCommandAnswer::CrisisLetter() const {
    const auto state = State(0);
    // Unlike EntityState, a zero byte is passed on as a letter here; only a missing byte gives
    // none.
    return state ? std::optional<char>(static_cast<char>(*state)) : std::nullopt;
}

} // namespace tess
