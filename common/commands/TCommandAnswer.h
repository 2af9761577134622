#pragma once

#include "common/dispatch/TControllerSlot.h"

#include <QByteArray>
#include <optional>

namespace tess {

// One controller's answer to a command frame, read from its slot after a dispatch. A command
// is answered "ACK"; a query repeats 0x07 in byte 0 and carries its states from byte 6 on, in
// the layout of its object class.
//
// Every read is bounded by the bytes the controller actually sent in this dispatch: the slot's
// stored length less the NUL the link appends (at most 511 bytes). A slot not answered in this
// dispatch still holds older bytes (the queued frame, an earlier answer), and the bytes past a
// short answer are stale: whatever lies there is unknown, never read.
class TCommandAnswer {
public:
    static constexpr int StatesOffset = 6;
    static constexpr int ApbZoneSize = 4;

    // Validity of a reader (bits 6-5 of its state byte).
    enum class TReaderValidity { Valid, Excluded, NotShown };
    // Operating mode (bits 4-3).
    enum class TReaderMode { Controlled, Free, Blocked, NotShown };
    // Door contact (bits 2-1).
    enum class TDoorContact { Closed, Open, Alarm, NotShown };

    struct TReaderState {
        TReaderValidity validity = TReaderValidity::NotShown;
        TReaderMode mode = TReaderMode::NotShown;
        TDoorContact door = TDoorContact::NotShown;
        bool exitButtonOpen = false; // bit 0
    };

    struct TClockState {
        char mode = 0; // 'O' synchronised, 'S' time server, 'N' manual
        int year = 0;  // within the century
        int month = 0;
        int day = 0;
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        int changeYear = 0; // the next summer or winter time change
        int changeMonth = 0;
        int changeDay = 0;
    };

    struct TApbZoneState {
        char validity = 0; // 'O' valid, 'E' excluded
        int present = 0;   // persons in the zone
        bool thresholdExceeded = false;
    };

    struct TUserLocalisation {
        int status = 0; // as the controller holds it
        int zone = 0;   // anti-passback zone, 0 for none
    };

    explicit TCommandAnswer(const TControllerSlot& slot) : slot_(slot) {}

    // An answer was stored in this dispatch.
    bool IsAnswered() const { return slot_.answered; }
    // The bytes the controller sent (the stored length less the appended NUL); 0 unanswered.
    int ReceivedLength() const;
    // The slot's stored length (received bytes plus the NUL).
    int StoredLength() const { return slot_.answered ? slot_.length : 0; }
    // The answer's text up to its first NUL; empty unanswered.
    QByteArray Text() const;
    // Answered "ACK".
    bool IsAcknowledged() const;
    // Answered, and byte 0 is 0x07: the controller's states may be read.
    bool IsQueryAnswer() const;

    // Byte `offset` of any answer, when the controller sent it in this dispatch.
    std::optional<quint8> Byte(int offset) const;
    // State byte `index` of a query answer (answer byte 6 + index); none when the answer is no
    // query answer or too short.
    std::optional<quint8> State(int index) const;

    // Clock query: bytes 6 to 15.
    std::optional<TClockState> Clock() const;
    // Reader query: the reader at `index` (NUM_LECT mod 64) of this controller; none for a
    // reader the controller does not know (state 0) or that the answer does not reach.
    std::optional<TReaderState> Reader(int index) const;
    static std::optional<TReaderState> DecodeReaderState(quint8 state);
    // Anti-passback zone query: zone `zone` (APB_ID, from 1), 4 bytes from 6 + 4 × (zone - 1);
    // none when the controller does not know the zone (letter 0) or the answer does not hold
    // all four bytes.
    std::optional<TApbZoneState> ApbZone(int zone) const;
    // User localisation query: bytes 6 and 7.
    std::optional<TUserLocalisation> UserLocalisation() const;
    // Validation classes: the letter of entity `index` ('O' valid, 'E' excluded); none for an
    // entity the controller does not know (0).
    std::optional<char> EntityState(int index) const;
    // Crisis query: byte 6, 'N' normal operation, 'O' crisis mode.
    std::optional<char> CrisisLetter() const;

private:
    const TControllerSlot& slot_;
};

} // namespace tess
