#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tess {

// What the door of the suite's Firebird instance is told on its command line (the installer
// writes it into the door's unit, or gives it when it starts the door itself): nothing secret,
// only the instance's port, folders and accounts.
struct DoorSettings {
    quint16 port = 0;
    // The instance's configuration root (FIREBIRD of every engine).
    QString instanceRoot;
    // The engines' lock folder (FIREBIRD_LOCK, FIREBIRD_TMP), in a folder of the door's account.
    QString lockFolder;
    // The data folder: the databases the door's account owns there go back to it alone when an
    // engine starts and ends.
    QString dataFolder;
    QString engine = QStringLiteral("/usr/sbin/firebird");
    // The service's account, let in beside root, the door's own account and the group.
    QString serviceAccount;
    QString group = QStringLiteral("tessaline");
    // A file the door's lines and the engines' output are appended to; its standard error when
    // empty (the journal under systemd).
    QString logFile;
    // How long an admitted connection may say nothing before it is closed.
    int silentMs = 5000;
    // Connections (engines included) in all and per account; the members of the group and the
    // door's own account (the engines' loops back) together take at most `total - perAccount`,
    // so that root and the service's account always have one account's share.
    int total = 256;
    int perAccount = 64;

    // The settings from the arguments (the program's name first); nothing, `error` saying why,
    // when an argument is unknown, malformed or a required one missing.
    static std::optional<DoorSettings> Parse(const QStringList& arguments, QString& error);
    static QString Usage();
};

} // namespace tess
