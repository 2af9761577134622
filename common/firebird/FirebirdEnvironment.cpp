#include "common/firebird/FirebirdEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <ibase.h>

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

void FirebirdEnvironment::SettleClientSignals() {
    // An attachment without a database name: refused at once, without loading an engine, but
    // it runs the client's one-time set-up, which installs its SIGINT and SIGTERM handlers.
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    isc_attach_database(status, 0, "", &handle, 0, nullptr);
    if (handle)
        isc_detach_database(status, &handle);
}

} // namespace tess
