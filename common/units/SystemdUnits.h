#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

// What the install steps of the suite's programs (`ServiceTessaline --install`,
// `QuorvaneTessaline --install`) share to write their systemd units: a program run under the
// service's account with the same confinement, its ports held from boot by a socket unit that
// hands them to it, the units enabled by their boot links, written and removed in one order, and
// the manager told to read its folder again.
class SystemdUnits {
public:
    static inline const QString DefaultUnitFolder = QStringLiteral("/etc/systemd/system");
    // The folders the units' own temporary folders (PrivateTmp=yes) put out of the program's
    // sight.
    static inline const QStringList PrivateTmpFolders{QStringLiteral("/tmp"),
                                                      QStringLiteral("/var/tmp")};

    // Machine setting naming the unit folder (value `UnitFolder`); the default when absent.
    static inline const QString SettingsKey =
        QStringLiteral("Software\\KORVAL\\TESSALINE\\Service");
    static QString UnitFolderSetting();

    // What the running program finds for its units in the settings and the environment.
    struct Found {
        QString unitFolder;
        QString programPath;
        // The program runs as the owner of this folder (the databases and the logs lie there).
        QString dataFolder;
        QString lockFolder;
        // The machine settings name no server (`DatabaseLocal`): the databases would be attached
        // through the embedded engine.
        bool embeddedDatabases = false;
        // The Firebird configuration root the program will use (empty: none found).
        QString firebirdRoot;
        // Variables the program needs to find the same folders as the installing process (data
        // folder, registry roots, Firebird configuration), as "NAME=value".
        QStringList environment;
        // The service manager's control program, told to read the unit folder again after a
        // change (`daemon-reload`) when `managerReadsUnitFolder`; empty when it was not found.
        bool managerReadsUnitFolder = false;
        QString systemctl;
    };
    static Found ForThisProgram();

    // A value of a unit line, quoted as systemd reads it.
    static QString Quoted(const QString& value);
    // The sides of a listening port as a unit names them: every side the program itself holds
    // (`HeldPort::Sides`), the any address as the dual-stack `[::]`, as "address:port".
    static QStringList ListenAddresses(const QHostAddress& address, quint16 port);
    // Their `ListenStream=` lines.
    static QString ListenStreams(const QHostAddress& address, quint16 port);
    // The lines every socket unit of the suite ends its [Socket] section with: each port held
    // whole (`BindIPv6Only=both`), one service taking the sockets, `backlog` when not 0.
    static QString SocketTail(const QString& service, int backlog);

    // The [Service] section of a program of the suite: the program found in the foreground, started
    // again after a failure, under `user` and `group` without new privileges, the system
    // read-only but for the data folder (and a lock folder elsewhere, which may be missing), a
    // temporary folder of its own and the runtime folder /run/tessaline, the account's alone,
    // kept across restarts, shared by the service and the gateway.
    static QString ServiceSection(const Found& found, const QString& user, const QString& group);

    // A program's unit: its [Unit] lines, the [Service] section, started with the multi-user
    // target.
    static QString ServiceUnit(const QString& unitLines, const Found& found, const QString& user,
                               const QString& group);
    // A socket unit: its ports' `ListenStream=` lines, then `SocketTail`, started with the
    // sockets target.
    static QString SocketUnit(const QString& description, const QString& listenStreams,
                              const QString& service, int backlog);
    // Why no unit should be written: the manager's own folder without `systemctl` to tell it
    // (empty when it can be told, or the folder is not the manager's).
    static QString ManagerProblem(const Found& found);
    // What an uninstall says and asks once its files are gone: `removed` lists what was there
    // (`done` then "Removed the …", and the manager reads its folder again; false with both in
    // `error` when it could not, nothing to tell without `systemctl`), or it is empty (`done`
    // then `nothing`, and no manager is asked: on a machine without systemd the step that
    // finds nothing to remove succeeds).
    static bool Uninstalled(const Found& found, const QStringList& removed, const QString& nothing,
                            QString& done, QString& error);

    // The program's account: the data folder's owner, with that account's primary group. False
    // with the reason when the folder cannot be read, its owner is unknown or is root: the
    // suite's programs never run as root under their units.
    static bool ServiceAccount(const QString& dataFolder, QString& user, QString& group,
                               QString& error);
    // The folder the units' private /tmp hides that holds `path`, as named or after its links;
    // empty when none does.
    static QString HidingFolder(const QString& path);
    // Why no unit is written for machine settings that name no Firebird server: the program
    // (`who`: "the service", "the gateway") would attach its databases through the embedded
    // engine under its own account, which that engine may end.
    static QString EmbeddedRefusal(const QString& who);

    // A unit written with its boot link (empty: none), as `systemctl enable` does it.
    struct File {
        QString what;
        QString path;
        QString text;
        QString link;
    };
    // The boot link of `unit` in `target`'s wants folder.
    static QString WantsLink(const QString& unitFolder, const QString& target, const QString& unit);
    // Writes the units in order, each then its link; false with the reason at the first that
    // cannot be written.
    static bool Write(const QList<File>& files, QString& error);
    // Removes the links and the units; `removed` lists what was there.
    static bool Remove(const QList<File>& files, QStringList& removed, QString& error);
    // Has the manager read the unit folder again; false with what it said.
    static bool ReloadManager(const QString& systemctl, QString& error);
};

} // namespace tess
