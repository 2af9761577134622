#include "install/database-door/LockFolder.h"

#include <QByteArray>
#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

QString Error() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

LockFolder::Outcome LockFolder::Ensure(const QString& path, QString& what) {
    const QByteArray name = path.toLocal8Bit();
    struct stat seen {};
    if (lstat(name.constData(), &seen) != 0) {
        if (errno != ENOENT) {
            what = QStringLiteral("%1 : %2").arg(path, Error());
            return Outcome::Failed;
        }
        if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            what = QStringLiteral("%1 ne peut être créé : %2").arg(path, Error());
            return Outcome::Failed;
        }
        // The umask may have taken more than the group's and others' share.
        chmod(name.constData(), 0700);
        what = QStringLiteral("dossier des verrous %1 absent : refait").arg(path);
        return Outcome::Made;
    }
    if (S_ISDIR(seen.st_mode) && seen.st_uid == geteuid()) {
        if ((seen.st_mode & 07777) == 0700)
            return Outcome::InPlace;
        // Named by a descriptor taken without following a link (O_PATH: a folder of mode 0
        // cannot be opened for reading, even by its owner), so that the mode set is that of the
        // folder just looked at, never of what took its place since.
        const int fd = open(name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat again {};
        bool restored = false;
        if (fd >= 0 && fstat(fd, &again) == 0 && again.st_ino == seen.st_ino &&
            again.st_uid == geteuid()) {
            const QByteArray byFd = "/proc/self/fd/" + QByteArray::number(fd);
            restored = chmod(byFd.constData(), 0700) == 0;
        }
        const QString error = Error();
        if (fd >= 0)
            close(fd);
        if (!restored) {
            what = QStringLiteral("le mode de %1 ne peut être remis : %2").arg(path, error);
            return Outcome::Failed;
        }
        what = QStringLiteral("dossier des verrous %1 en mode %2 : remis en 0700")
                   .arg(path)
                   .arg(seen.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return Outcome::ModeRestored;
    }
    // Not the account's folder: moved aside in its parent (the account's own), a new one made.
    QByteArray aside;
    if (!MoveAside(name, aside, what)) {
        what = QStringLiteral("%1 n'est pas un dossier du compte et ne peut être écarté : %2")
                   .arg(path, what);
        return Outcome::Failed;
    }
    if (!Make(name, what))
        return Outcome::Failed;
    what = QStringLiteral("%1 n'était pas un dossier du compte (propriétaire %2) : écarté en %3, "
                          "dossier refait")
               .arg(path)
               .arg(seen.st_uid)
               .arg(QString::fromLocal8Bit(aside));
    return Outcome::Replaced;
}

LockFolder::Outcome LockFolder::Renew(const QString& path, QString& what) {
    const QByteArray name = path.toLocal8Bit();
    QByteArray aside;
    if (!MoveAside(name, aside, what)) {
        what = QStringLiteral("%1 ne peut être écarté : %2").arg(path, what);
        return Outcome::Failed;
    }
    if (!Make(name, what))
        return Outcome::Failed;
    what = QStringLiteral("dossier des verrous %1 écarté en %2, dossier refait")
               .arg(path, QString::fromLocal8Bit(aside));
    return Outcome::Replaced;
}

bool LockFolder::MoveAside(const QByteArray& name, QByteArray& aside, QString& what) {
    static int asideCount = 0;
    aside = name + ".replaced-" +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() +
            "-" + QByteArray::number(getpid()) + "-" + QByteArray::number(++asideCount);
    if (rename(name.constData(), aside.constData()) != 0) {
        what = Error();
        return false;
    }
    return true;
}

bool LockFolder::Make(const QByteArray& name, QString& what) {
    if (mkdir(name.constData(), 0700) != 0) {
        what =
            QStringLiteral("%1 ne peut être créé : %2").arg(QString::fromLocal8Bit(name), Error());
        return false;
    }
    // The umask may have taken more than the group's and others' share.
    chmod(name.constData(), 0700);
    return true;
}

} // namespace tess
