#pragma once

#include "centralisation/DecodedEvent.h"
#include "centralisation/EventLabelLookups.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>

#include <functional>

namespace tess {

class ApplicationOutage;
class ServiceLog;

// Turns one controller event frame into the decoded event. A frame carries only numbers: which
// bytes hold which object is said by the event's row of the event catalogue, one object kind
// keyword for each of the three object positions (`LIB_INDICE_1` to `LIB_INDICE_3`); the labels
// come from the site database (and the operator's name from the application database).
//
// The event's catalogue row is passed along from `IsKnownEvent` to `DecodeEvent`: the
// catalogue has no current row, so looking up another row (an identifier type, a refusal
// detail) never changes which row the steps read. A date that is no real date, a missing row or
// a statement the database refuses each give their fallback value; a site database that cannot
// answer now throws `FirebirdUnavailableError` (the event is given up whole and comes again),
// and the application database out of service gives an operator not found
// (`EventLabelLookups`).
//
// Runs on the database thread, over its connections, one frame at a time.
class EventDecoder {
public:
    // The catalogue row of an event code, or nullptr.
    using FindEvent = std::function<const QSqlRecord*(int code)>;
    // The local date and time of reception.
    using Clock = std::function<QDateTime()>;

    EventDecoder(QSqlDatabase application, FirebirdStatementSet& site, FindEvent findEvent,
                 const ServiceLog& log, Clock clock = {},
                 ApplicationOutage* applicationOutage = nullptr);

    // The catalogue row whose `LIB_EV_ID` is the code, or nullptr when the code is unknown.
    const QSqlRecord* IsKnownEvent(int code) const;

    // Fills the decoded event from the frame and its event's catalogue row; the texts are those
    // of the service log, the catalogue's labels in the language it names for them.
    void DecodeEvent(const QByteArray& frame, const QSqlRecord& row, DecodedEvent& event);

    // The steps, in the order `DecodeEvent` runs them, over the frame and row being decoded.
    void DecodeControllerObject();
    void DecodeModuleObject();
    void DecodeUserObjects();
    void DecodeShortFrame();
    void DecodeLongFrame();
    void DecodeOtherObject();
    // `EVEN_NUM_UTIL` := the user and his name by `LookupUser`.
    void SetEventUser(int user);

    // A long frame's identifier digits shown: byte 30, taken as 16 above 16.
    static constexpr int IdentifierDigits = 16;

private:
    quint8 Byte(int index) const;
    // Bytes index and index + 1, big-endian.
    int Word(int index) const;
    QString Keyword(int position) const;
    // The class name in the catalogue's language, or in the language of the offset given.
    QString ClassName(const QSqlRecord& row) const;
    QString ClassName(const QSqlRecord& row, int languageOffset) const;
    QString ActionName(const QSqlRecord& row) const;
    QString Text(int n) const;
    // Number of the other object, set by the other-object keyword of position 1.
    bool DecodeOtherObjectKeyword(const QString& keyword);

    FindEvent findEvent_;
    const ServiceLog& log_;
    Clock clock_;
    EventLabelLookups lookups_;

    // The frame, its row and the event of the decoding under way.
    QByteArray frame_;
    const QSqlRecord* row_ = nullptr;
    DecodedEvent* event_ = nullptr;
    // Frame bytes 0 to 2 as a date; invalid when the controller's clock is not set.
    QDate eventDate_;
};

} // namespace tess
