#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace tess {

// A call on an attachment to a database server, bounded. A server that stopped without closing
// its connections (its process halted, its computer frozen, a connection cut without a word)
// leaves the client library waiting for its answer without end, and the thread that made the
// call with it. While a deadline is armed, a thread of its own watches it: once `limitMs` has
// passed without the call's end, this process's connections to that server are shut down (never
// closed: the client library closes its own descriptors; a server named by a host name gets the
// client library's abort), and the call returns with a lost connection's error, as against a
// server gone.
//
// The server is then taken as away: a deadline armed on another attachment to it cuts that
// one at once (the connections a program keeps there are as dead, and each would wait the limit
// again), until an attachment to it is made again (`DatabaseAttachment::Open`). A database of the
// embedded engine has no server: nothing is watched.
//
// Made on the thread that makes the call, for the call's length; any thread.
class AnswerDeadline {
public:
    // A round trip, or a short read, that has not answered by then will not.
    static constexpr int DefaultMs = 4000;

    explicit AnswerDeadline(const QSqlDatabase& db, int limitMs = DefaultMs);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

    // The attachment was closed: the server did not answer within the limit, or was away.
    bool Expired() const;

    // Whether the server of `database` ("host/port:path") is taken as away; an attachment to
    // it made again (or a database of the embedded engine) clears it.
    static bool IsAway(const QString& database);
    static void Answered(const QString& database);

private:
    std::uint64_t id_ = 0;
};

} // namespace tess
