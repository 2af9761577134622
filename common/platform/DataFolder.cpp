/*
 * Works out the folders the programs use from the environment, the account's private runtime
 * folder and Qt's standard paths.
 */
#include "common/platform/DataFolder.h"

#include "common/platform/PrivateFolder.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace tess {

QString DataFolder() {
    const auto env = QProcessEnvironment::systemEnvironment();
    QString base = env.value("PUBLIC");
    if (base.isEmpty())
        base = env.value("ALLUSERSPROFILE");
    if (base.isEmpty())
        return QStringLiteral("/var/lib/tessaline/");
    // The separator is added after cleanPath, which would strip it: a base of "/srv/pub/" gives
    // "/srv/pub/Documents/Korval/Tessaline/".
    return QDir::cleanPath(base + "/Documents/Korval/Tessaline") + '/';
}

QString RuntimeFolder() {
    return PrivateFolder::Runtime().Path();
}

QString UserDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace tess
