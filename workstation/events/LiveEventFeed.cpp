/*
 * Takes polled event rows into a bounded list and turns stored colour numbers into Qt colours.
 * Each accepted row goes to the front, so rows polled oldest first end up newest first; the result
 * sums up the poll for the caller.
 */
#include "workstation/events/LiveEventFeed.h"

namespace tess {

namespace {

// The system colours the operators' settings name, by their index.
QPalette::ColorRole SystemColourRole(int index) {
    switch (index) {
    case 5: // window
        return QPalette::Base;
    case 15: // button face
        return QPalette::Button;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 18: // button text
        return QPalette::ButtonText;
    default: // 8, window text, and any other
        return QPalette::WindowText;
    }
}

} // namespace

LiveEventFeed::PollResult LiveEventFeed::Take(const std::vector<LiveEventPoll::Row>& rows,
                                              const Settings& settings) {
    PollResult result;
    for (const LiveEventPoll::Row& row : rows) {
        // Recorded before the settings can drop the row, so a row that is not listed still moves
        // the id on.
        lastEventId_ = row.id;
        qint32 colour = 0;
        QString sound;
        if (!settings || !settings(row.code, colour, sound))
            continue;
        rows_.push_front({row, colour});
        ++result.added;
        if (row.HasUserToOpen())
            result.lastUser = UserEvent{row.user, row.userName};
        if (sound == QLatin1String("O"))
            result.alarm = true;
    }
    // The rows taken earliest sit at the back and go first; `added` still counts a row trimmed
    // here.
    while (rows_.size() > MaxRows)
        rows_.pop_back();
    return result;
}

QColor LiveEventFeed::Colour(qint32 colour, const QPalette& palette) {
    const quint32 value = quint32(colour);
    // A top byte of 255 marks a system colour: 0xFF00000F gives index 15, the button face.
    // Otherwise the low byte is red, so 0x0000FF is pure red.
    if ((value & 0xFF000000u) == 0xFF000000u)
        return palette.color(SystemColourRole(int(value & 0xFFu)));
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace tess
