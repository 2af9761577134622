#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace tess {

// A call on an attachment to a database server, bounded. A server that stopped without closing
// its connections (its process halted, its computer frozen, a connection cut without a word)
// leaves the client library waiting for its answer without end, and the thread that made the
// call with it. While a deadline is armed, a thread of its own watches it: once `limitMs` has
// passed without the call's end, the attachment it watched is cut, and no other: its own
// sockets, recorded when it was made (`Attached`, from `DatabaseAttachment::Open`), are shut
// down (never closed: the client library closes its own descriptors), or, for an attachment
// without recorded sockets or a server named by a host name, the client library aborts it.
// The call returns with a lost connection's error. A slow statement on one database (a lock
// wait, a sweep) so leaves the program's other attachments to the server alone.
//
// The server is taken as away only once a probe says so: a `Role::Probe` deadline (one round
// trip that takes no lock, `AttachmentProbe`) that expires. After a call's deadline expired the
// server is in doubt, and a probe then waits at most `DoubtMs`. While the server is away a
// deadline armed on any attachment to it cuts that one at once (the connections a program keeps
// there are as dead, and each would wait the limit again), until an attachment to it is made
// again (`DatabaseAttachment::Open`) or a probe answers (`Answered`). A database of the
// embedded engine has no server: nothing is watched.
//
// Made on the thread that makes the call, for the call's length; any thread.
class AnswerDeadline {
public:
    // A round trip, or a short read, that has not answered by then will not.
    static constexpr int DefaultMs = 4000;
    // A probe's bound once a call to the server went unanswered: a server that answers a round
    // trip at all answers it well within this.
    static constexpr int DoubtMs = 500;

    // What the bounded call says of its server when it does not answer in time.
    enum class Role {
        // A statement, a read: only its attachment is cut.
        Call,
        // A round trip that waits for nothing but the server: its server is taken as away.
        Probe,
    };

    explicit AnswerDeadline(const QSqlDatabase& db, int limitMs = DefaultMs,
                            Role role = Role::Call);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

    // The attachment was closed: the server did not answer within the limit, or was away.
    bool Expired() const;

    // Whether the server of `database` ("host/port:path") is taken as away; an attachment to
    // it made again, or a probe that answered, clears it (a database of the embedded engine is
    // never away).
    static bool IsAway(const QString& database);
    // The server of `database` answered: neither away nor in doubt.
    static void Answered(const QString& database);
    // An attachment just made on `db` (its server answered), with the sockets it opened to its
    // server (`AttachmentWatch::Sockets`): the ones a deadline on it shuts down.
    static void Attached(const QSqlDatabase& db, const QSet<quint64>& sockets);

private:
    std::uint64_t id_ = 0;
};

} // namespace tess
