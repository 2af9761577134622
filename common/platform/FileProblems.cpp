/*
 * Keeps one list of unresolved problems for the whole process, guarded by a mutex. Telling a
 * problem records its key and then reports it; the key silences further reports until the problem
 * is declared over, which removes it.
 */
#include "common/platform/FileProblems.h"

#include "common/platform/LogFile.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QPair>
#include <algorithm>

#include <cstdio>

namespace tess {

namespace {

QMutex mutex;
// The problems told and not over: their keys and texts, in the order they were told.
QList<QPair<QString, QString>> told;

// The caller must already hold `mutex`, which is not recursive: locking it again here would
// deadlock.
bool IsToldLocked(const QString& key) {
    return std::any_of(told.cbegin(), told.cend(), [&key](const QPair<QString, QString>& problem) {
        return problem.first == key;
    });
}

} // namespace

void FileProblems::Tell(const QString& key, const QString& text, const QString& logPath) {
    {
        QMutexLocker lock(&mutex);
        // The key alone decides: a different text under a key already told is dropped.
        if (IsToldLocked(key))
            return;
        // Recorded in the same locked block as the test, so two threads meeting one problem cannot
        // both report it. The output below runs unlocked and does not hold up other callers.
        told.append({key, text});
    }
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                         : QStringLiteral("Tessaline");
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(text));
    std::fflush(stderr);
    if (!logPath.isEmpty())
        LogFile(logPath).Append(text);
}

void FileProblems::Over(const QString& key) {
    QMutexLocker lock(&mutex);
    told.removeIf([&key](const QPair<QString, QString>& problem) { return problem.first == key; });
}

bool FileProblems::IsTold(const QString& key) {
    QMutexLocker lock(&mutex);
    return IsToldLocked(key);
}

QStringList FileProblems::Current() {
    QMutexLocker lock(&mutex);
    QStringList current;
    for (const auto& [key, text] : told)
        current << text;
    return current;
}

} // namespace tess
