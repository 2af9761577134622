#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace tess::test {

// Another program attached to a database through the embedded engine, for the lock folder tests:
// the machine's isql, connected and idle until `Quit` (or the object goes).
class AttachedIsql {
public:
    AttachedIsql() = default;
    ~AttachedIsql();
    AttachedIsql(const AttachedIsql&) = delete;
    AttachedIsql& operator=(const AttachedIsql&) = delete;

    // Starts isql with the test program's environment and `extra` over it, and connects: true
    // once it has answered a query through the attachment.
    bool Attach(const QString& database, const QString& user, const QString& password,
                const QProcessEnvironment& extra = QProcessEnvironment());
    // Ends the attachment politely (a kill after 10 s); true when isql ended by itself.
    bool Quit();
    qint64 ProcessId() const { return process_.processId(); }

private:
    QProcess process_;
};

} // namespace tess::test
