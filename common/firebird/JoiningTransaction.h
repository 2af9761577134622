#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tess {

// The statements of one unit of work on a connection, kept or undone together. The unit is a
// transaction of its own, or, when the connection's transaction is already running (the driver
// refuses a second one), a savepoint of it under `savepoint`: its Commit then only releases the
// savepoint (the caller's commit makes it durable) and its Rollback undoes the unit's statements
// alone, so the caller's transaction goes on. Units that may nest each use a savepoint name of
// their own: Firebird replaces an earlier savepoint of the same name.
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
    // The driver's text of the last refusal (begin or commit).
    QString ErrorText() const { return error_; }

    // Keeps the unit's statements. A refused commit (or release) undoes them and gives false;
    // false too when the unit was not active.
    bool Commit();
    // Undoes the unit's statements (nothing when already committed or rolled back). A savepoint
    // that cannot be rolled back to takes the caller's whole transaction with it, so that half a
    // unit is never committed: the caller's commit then fails and says so.
    void Rollback();

private:
    enum class Mode { None, Own, Savepoint };

    bool RunStatement(const QString& sql);

    QSqlDatabase db_;
    QString savepoint_;
    Mode mode_ = Mode::None;
    QString error_;
};

} // namespace tess
