#include "centralisation/ServiceLog.h"

#include "common/platform/LogFile.h"
#include "common/texts/StringResources.h"

#include <QMutexLocker>

namespace tess {

ServiceLog::ServiceLog(QString dataFolder)
    : path_(std::move(dataFolder) + QStringLiteral("Tessaline.log")) {}

void ServiceLog::SetLanguageOffset(int offset) {
    languageOffset_.store(offset == 1000 ? 1000 : 0);
}

QString ServiceLog::Text(int n) const {
    return StringResources::Localised(n, languageOffset_.load());
}

bool ServiceLog::WriteLog(const QString& text, int /*level*/) const {
    QMutexLocker lock(&mutex_);
    return LogFile(path_).Append(text);
}

bool ServiceLog::WriteText(int n, int level, const QString& suffix) const {
    return WriteLog(Text(n) + suffix, level);
}

} // namespace tess
