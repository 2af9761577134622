#include "common/firebird/FirebirdEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tess {

QString FirebirdEnvironment::Root() {
    QString root = qEnvironmentVariable("TESSALINE_FIREBIRD_ROOT");
    if (!root.isEmpty() && QFileInfo::exists(root + "/firebird.conf"))
        return root;
    if (QCoreApplication::instance()) {
        root = QCoreApplication::applicationDirPath() + "/firebird";
        if (QFileInfo::exists(root + "/firebird.conf"))
            return root;
    }
#ifdef TESSALINE_FIREBIRD_ROOT_BUILD
    root = QStringLiteral(TESSALINE_FIREBIRD_ROOT_BUILD);
    if (QFileInfo::exists(root + "/firebird.conf"))
        return root;
#endif
    return QString();
}

QString FirebirdEnvironment::LockFolder() {
    return QDir::tempPath() + "/tessaline-firebird";
}

void FirebirdEnvironment::Prepare() {
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString root = Root();
        if (!root.isEmpty())
            qputenv("FIREBIRD", QFile::encodeName(root));
    }
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        QDir().mkpath(LockFolder());
        qputenv("FIREBIRD_LOCK", QFile::encodeName(LockFolder()));
    }
}

} // namespace tess
