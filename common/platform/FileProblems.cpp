#include "common/platform/FileProblems.h"

#include "common/platform/LogFile.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

#include <cstdio>

namespace tess {

namespace {

QMutex mutex;
QSet<QString> told;

} // namespace

void FileProblems::Tell(const QString& key, const QString& text, const QString& logPath) {
    {
        QMutexLocker lock(&mutex);
        if (told.contains(key))
            return;
        told.insert(key);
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
    told.remove(key);
}

bool FileProblems::IsTold(const QString& key) {
    QMutexLocker lock(&mutex);
    return told.contains(key);
}

} // namespace tess
