#pragma once

#include "common/records/TRecordReport.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tess {

// The users read back from a controller, stored on a thread of their own while the next
// requests go out: writing a user costs the database about twice what the link takes to bring
// the next one, so the read waits for the slower of the two instead of for their sum. The
// answers are stored in the order they were handed over, each exactly as TUserRecord::Store
// stores it, on a connection of the thread's own (a connection serves one thread), cloned from
// the site connection given.
//
// A store that fails ends the storing: its error is thrown by the next Hand or by Finish, and
// the answers after it are dropped (the read stops). The users stored before a failure or a stop
// are kept: dropping the object stores what it was handed, then commits.
class UserReadStore {
public:
    // At most this many answers wait to be stored: Hand waits beyond it, so that the progress
    // shown stays near what is stored and the end of the read does not wait long.
    static constexpr int MaxWaiting = 256;

    // Opens the thread's connection and reads the site's users and identifiers as the read's
    // start does; throws TRecordError (lstInfos 28 or 44) when it cannot.
    explicit UserReadStore(const QSqlDatabase& site);
    ~UserReadStore();
    UserReadStore(const UserReadStore&) = delete;
    UserReadStore& operator=(const UserReadStore&) = delete;

    // Hands over the answer to the request for index `counter`; throws the error of an earlier
    // store that failed.
    void Hand(int counter, const QByteArray& answer);
    // Waits until every answer handed over is stored and the users are committed; throws the
    // error of a store or of the commit.
    void Finish();
    // The stop of a transfer: waits until every answer handed over is stored (unless a store
    // failed) and the users are committed, and throws nothing; TakeNotes then holds every note.
    void Close();
    // What the stores noted since the last call (refused details rows and identifiers).
    QList<TRecordReport::Note> TakeNotes();

private:
    struct Answer {
        int counter;
        QByteArray bytes;
    };

    void Run(const QString& source, const QString& name);
    // Waits for the thread to end its work; the queue is stored first unless it failed.
    void Stop(bool commit);
    void ThrowError();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Answer> waiting_;
    bool ready_ = false;
    bool ending_ = false;   // no more answers: store the rest, commit, end
    bool finished_ = false; // the thread's work is over
    bool commit_ = true;    // at the end: Finish's commit (its error thrown) or Close's
    std::exception_ptr error_;
    QList<TRecordReport::Note> notes_;
    std::thread thread_;
};

} // namespace tess
