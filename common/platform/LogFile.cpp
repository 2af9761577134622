#include "common/platform/LogFile.h"

#include <QFile>

namespace tess {

QString LogFile::FormatLine(const QString& text, const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + '\t' + text + "\r\n";
}

bool LogFile::Append(const QString& text) const {
    return Append(text, QDateTime::currentDateTime());
}

bool LogFile::Append(const QString& text, const QDateTime& when) const {
    try {
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray line = FormatLine(text, when).toUtf8();
        return file.write(line) == line.size();
    } catch (...) {
        return false;
    }
}

} // namespace tess
