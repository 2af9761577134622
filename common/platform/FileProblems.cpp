#include "common/platform/FileProblems.h"

#include "common/platform/LogFile.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>

#include <cstdio>

namespace tess {

namespace {

QMutex mutex;
// The problems told and not over: their keys, and their texts in the order they were told.
QSet<QString> told;
QList<QPair<QString, QString>> texts;

} // namespace

void FileProblems::Tell(const QString& key, const QString& text, const QString& logPath) {
    {
        QMutexLocker lock(&mutex);
        if (told.contains(key))
            return;
        told.insert(key);
        texts.append({key, text});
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
    texts.removeIf([&key](const QPair<QString, QString>& told) { return told.first == key; });
}

bool FileProblems::IsTold(const QString& key) {
    QMutexLocker lock(&mutex);
    return told.contains(key);
}

QStringList FileProblems::Current() {
    QMutexLocker lock(&mutex);
    QStringList current;
    for (const auto& [key, text] : texts)
        current << text;
    return current;
}

} // namespace tess
