#include "common/platform/DataFolder.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <unistd.h>

namespace tess {

QString DataFolder() {
    const auto env = QProcessEnvironment::systemEnvironment();
    QString base = env.value("PUBLIC");
    if (base.isEmpty())
        base = env.value("ALLUSERSPROFILE");
    if (base.isEmpty())
        return QStringLiteral("/var/lib/tessaline/");
    return QDir::cleanPath(base + "/Documents/Korval/Tessaline") + '/';
}

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = runtime.isEmpty()
                               ? QDir::tempPath() + QStringLiteral("/tessaline-%1").arg(getuid())
                               : runtime + QStringLiteral("/tessaline");
    QDir().mkpath(folder);
    return folder;
}

QString UserDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace tess
