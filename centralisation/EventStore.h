#pragma once

#include "centralisation/DecodedEvent.h"
#include "common/platform/ExceptionChain.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace tess {

class FirebirdStatementSet;
class ServiceLog;

// Writes a decoded event as one new row of `T_EVENEMENTS_EVEN`, the site's event history (the
// live event window and the history only read it). `EVEN_ID` comes from the table's insert
// trigger; a second trigger keeps the users' anti-passback zone from the rows written here.
//
// Every value is bound. Some labels do not fit their column as the schema defines it (a
// not-found label longer than 16 characters, "°" or "é" in an ASCII column), and a controller
// whose clock is not set sends a time that is no date: a row refused for such a value is tried
// once more with every value fitted to its column (`Fitted`). When that fails too, the store
// returns false and `Refusal()` words why (text 260 and the database's message); the event is
// not stored, and what becomes of its frame is the caller's (`RefusedRowError`: the service
// keeps the frame whole before acknowledging it, `RefusedFrames`).
//
// A row that the database cannot take now is another matter: the site database lost, shut
// down, or a lock on the table not released within the transaction's lock time-out. The store
// then throws `FirebirdUnavailableError` and the event is given up whole (its transaction
// undone, no acknowledgement), so that the controller keeps it and sends it again.
//
// A frame the controller sends again after its row was committed (the commit's answer lost: the
// database server or the service stopped mid-commit, the acknowledgement lost with its
// connection) is no new event: `IsRepeated` finds it as the last frame's row of its controller
// (the same controller, counter, time, code and objects, read in the event's own transaction,
// so whatever the service remembers or not), and the caller acknowledges it without a second
// row. Only the newest `RepeatWindowRows` rows are looked at, so that the look stays short on a
// table of millions: a frame sent again after more rows than that were stored is stored again.
//
// Runs on the database thread, through the site connection's statements kept prepared
// (`DatabaseSession::SiteStatements`), inside the event's transaction when there is one.
// The event's row refused by the database, as decoded and fitted: its message is the store's
// `Refusal()`. Thrown by the processing, so that nothing of the event is committed.
class RefusedRowError : public TessalineError {
public:
    using TessalineError::TessalineError;
};

class EventStore {
public:
    EventStore(FirebirdStatementSet& site, const ServiceLog& log);

    // `StoreEvent`: true when the row was written, as decoded or fitted.
    bool StoreEvent(const DecodedEvent& event);
    // Whether the event is its controller's last frame stored (among the newest
    // `RepeatWindowRows` rows): the same frame sent again. Throws `FirebirdUnavailableError`
    // when the site database cannot answer; a look the database refuses finds nothing.
    bool IsRepeated(const DecodedEvent& event);

    // The event's values fitted to their columns: texts cut to their width, letters of the
    // ASCII columns brought to their base letter ("é" to "e", "°" to "o", anything else to
    // "?"), characters outside ISO 8859-1 likewise in the other text columns, and a time that
    // is no date left out (NULL).
    static QVariantList Fitted(const DecodedEvent& event);
    // The event's values as decoded; none when a time text is no date (it cannot be bound).
    static std::optional<QVariantList> AsDecoded(const DecodedEvent& event, QString& error);

    // The message of the last refusal (the retry's when both failed).
    const QString& LastError() const { return lastError_; }
    // The last refusal in the log's words: text 260 followed by that message.
    QString Refusal() const;

    static const char* const InsertStatement;
    static const char* const LastFrameStatement;
    static const char* const NewestIdStatement;
    static constexpr qint64 RepeatWindowRows = 10000;

private:
    bool Insert(const QVariantList& values);

    FirebirdStatementSet& site_;
    const ServiceLog& log_;
    QString lastError_;
};

} // namespace tess
