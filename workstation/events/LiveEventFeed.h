#pragma once

#include "workstation/events/LiveEventPoll.h"

#include <QColor>
#include <QPalette>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tess {

// What a poll of the live event window does with its rows, without the window: each row whose
// code the operator chose is shown (newest first, 999 at most, the oldest going), in the
// operator's colour for the code; a chosen code with the sound "O" asks for the alarm; the last
// user event of the poll gives the photo and name to show; every row read moves the last event
// id, shown or not.
class LiveEventFeed {
public:
    static constexpr int MaxRows = 999;

    // The operator's setting of a code (`TEvenementsPerso::Find`): false when not chosen.
    using Settings = std::function<bool(qint32 code, qint32& colour, QString& sound)>;

    struct Shown {
        LiveEventPoll::Row row;
        qint32 colour = 0;
    };
    struct UserEvent {
        qint32 user = 0;
        QString name;
    };
    struct PollResult {
        int added = 0;
        bool alarm = false;
        std::optional<UserEvent> lastUser;
    };

    explicit LiveEventFeed(quint64 lastEventId = 0) : lastEventId_(lastEventId) {}

    // Takes the rows of one poll, oldest first. Without settings no code is chosen.
    PollResult Take(const std::vector<LiveEventPoll::Row>& rows, const Settings& settings);

    quint64 LastEventId() const { return lastEventId_; }
    // Newest first.
    const std::deque<Shown>& Rows() const { return rows_; }

    // An event colour as stored (0x00BBGGRR, or 0xFF0000nn for system colour nn) in the palette.
    static QColor Colour(qint32 colour, const QPalette& palette);

private:
    quint64 lastEventId_;
    std::deque<Shown> rows_;
};

} // namespace tess
