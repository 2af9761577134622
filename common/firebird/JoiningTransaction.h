#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace tess {

// The statements of one unit of work on a connection, kept or undone together. The unit is a
// transaction of its own, or, when the connection's transaction is already running (the driver
// refuses a second one), a savepoint of it under `savepoint`: its Commit then only releases the
// savepoint (the caller's commit makes it durable) and its Rollback undoes the unit's statements
// alone, so the caller's transaction goes on. Units that may nest each use a savepoint name of
// their own: Firebird replaces an earlier savepoint of the same name.
//
// Without a savepoint name (nullptr) a unit inside the caller's transaction simply joins it: its
// statements are the caller's to keep or undo (one statement alone needs no savepoint, the
// engine undoes a failed statement by itself).
//
// Every write through the driver runs in such a unit, never on `exec()` alone: the driver
// commits a statement run outside a transaction by itself and ignores a refused commit (the
// statement reports success, nothing is stored). A refused commit of the driver's transaction
// is no better: the driver forgets the transaction, which stays open on the attachment with its
// row locks, and no rollback through the driver reaches it. `CommitConnection` commits and,
// when the engine refuses, ends the attachment (the engine rolls its transactions back) and
// opens the connection again, so that it serves on with nothing of the refused unit left.
// The driver takes a statement's transaction when the statement is prepared: a unit begins
// before the prepare of its statements.
//
// Left without Commit (an early return, an exception), the scope rolls its unit back.
class JoiningTransaction {
public:
    JoiningTransaction(QSqlDatabase db, const char* savepoint);
    ~JoiningTransaction();
    JoiningTransaction(const JoiningTransaction&) = delete;
    JoiningTransaction& operator=(const JoiningTransaction&) = delete;

    // False when the unit could not begin (no open connection, the savepoint refused).
    bool IsActive() const { return mode_ != Mode::None; }
    bool IsSavepoint() const { return mode_ == Mode::Savepoint; }
    // True when the unit runs inside the caller's transaction (as a savepoint or joined).
    bool IsJoined() const { return mode_ == Mode::Savepoint || mode_ == Mode::Joined; }
    // The driver's text of the last refusal (begin or commit).
    QString ErrorText() const { return error_; }
    // The driver's error of a refused commit (its engine code included).
    QSqlError CommitError() const { return commitError_; }

    // Keeps the unit's statements. A refused commit (or release) undoes them and gives false;
    // false too when the unit was not active.
    bool Commit();
    // Undoes the unit's statements (nothing when already committed or rolled back). A savepoint
    // that cannot be rolled back to takes the caller's whole transaction with it, so that half a
    // unit is never committed: the caller's commit then fails and says so.
    void Rollback();

    // Commits the transaction running on `db` (begun by `db.transaction()`). A refused commit
    // ends the attachment, so that the engine rolls the forgotten transaction back and frees its
    // row locks, and opens the connection again: false, with the engine's reason in `error`.
    // Every commit of a connection's transaction goes through it.
    static bool CommitConnection(QSqlDatabase db, QSqlError* error = nullptr);
    // What a refused commit leaves of the connection once its attachment is ended.
    enum class AfterRefusal {
        // Opened again with the connection's settings, through the gate.
        Reopen,
        // Left closed: for a connection about to be closed anyway, or one whose owner opens it
        // again its own way (its password no longer kept on the connection, or a lock folder
        // guard to pass first).
        Close,
    };
    static bool CommitConnection(QSqlDatabase db, QSqlError* error, AfterRefusal after);
    // The same for the connection a query runs on, which is looked up (`ConnectionOf`) only
    // when the commit is refused: a lookup asks every connection of the process.
    static bool CommitConnection(const QSqlQuery& query, QSqlError* error = nullptr);
    // The connection a query runs on (an invalid one when none is registered).
    static QSqlDatabase ConnectionOf(const QSqlQuery& query);

private:
    enum class Mode { None, Own, Savepoint, Joined };

    bool RunStatement(const QString& sql);

    QSqlDatabase db_;
    QString savepoint_;
    Mode mode_ = Mode::None;
    QString error_;
    QSqlError commitError_;
};

} // namespace tess
