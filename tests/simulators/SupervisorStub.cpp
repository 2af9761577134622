/*
 * Writes a shell script and follows its runs through files in one temporary folder: runs append to
 * "starts" and "ends", and leave once "exit" exists.
 */
#include "tests/simulators/SupervisorStub.h"

#include <QFile>

namespace tess::test {

SupervisorStub::SupervisorStub() = default;

bool SupervisorStub::Install() {
    const QString folder = dir_.path();
    // A run with the arguments a and "b c" records "2|a b c". Leaving through the exit file adds
    // no line to "ends".
    QFile script(Program());
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The trap before the start's line: a run seen started may be ended at once.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "trap 'echo ended >> \"%1/ends\"; exit 0' TERM\n"
                                "echo \"$#|$*\" >> '%1/starts'\n"
                                "while [ ! -f '%1/exit' ]; do sleep 0.05; done\n")
                     .arg(folder)
                     .toUtf8());
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList SupervisorStub::Starts() const {
    return Lines(QStringLiteral("starts"));
}

int SupervisorStub::Ends() const {
    return static_cast<int>(Lines(QStringLiteral("ends")).size());
}

void SupervisorStub::Exit() {
    QFile file(dir_.filePath(QStringLiteral("exit")));
    // Only the file's existence counts; runs look for it about every 0.05 s.
    file.open(QIODevice::WriteOnly);
}

void SupervisorStub::Reset() {
    QFile::remove(dir_.filePath(QStringLiteral("exit")));
}

QStringList SupervisorStub::Lines(const QString& name) const {
    QFile file(dir_.filePath(name));
    // Before the first run the file does not exist, which reads as no lines.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace tess::test
