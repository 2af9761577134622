#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tess::test {

// A stand-in of the supervisor program: a shell script in a temporary folder that records each
// start (its argument count and arguments) and its end by a termination request, and runs until
// `Exit` (the operator closes it) or until it is ended.
class SupervisorStub {
public:
    SupervisorStub();

    // Where the program is (missing until `Install`); `Install` writes it there.
    QString Program() const { return dir_.filePath(QStringLiteral("Superviseur.Tessaline")); }
    bool Install();

    // One line a start: "<argument count>|<arguments>".
    QStringList Starts() const;
    // How many runs ended on a termination request.
    int Ends() const;
    // Every running copy exits by itself; `Reset` lets the next run go on running.
    void Exit();
    void Reset();

private:
    QStringList Lines(const QString& file) const;

    QTemporaryDir dir_;
};

} // namespace tess::test
