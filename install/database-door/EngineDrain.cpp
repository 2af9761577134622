#include "install/database-door/EngineDrain.h"

#include "install/database-door/LockAreas.h"
#include "install/database-door/LockFolder.h"

#include <QFile>

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {

namespace {

// How many of `engines` map a table removed, renamed or replaced since.
qsizetype AstrayEngines(const QList<InstanceEngines::Engine>& engines) {
    return std::count_if(engines.cbegin(), engines.cend(),
                         [](const InstanceEngines::Engine& engine) { return engine.astray; });
}

} // namespace

EngineDrain::EngineDrain(const QString& lockFolder, std::function<void(const QString&)> log,
                         QObject* parent)
    : QObject(parent), folder_(lockFolder), log_(std::move(log)), engines_(lockFolder) {
    stop_.setSingleShot(true);
    stop_.setInterval(EngineStopMs);
    look_.setInterval(LookMs);
    connect(&look_, &QTimer::timeout, this, &EngineDrain::look);
    removed_.setInterval(LookMs);
    connect(&removed_, &QTimer::timeout, this, &EngineDrain::RemovedLookAgain);
    // The folder itself changed: looked at as before an engine (a drain begun if need be).
    connect(&watch_, &LockFolderEvents::folderChanged, this, [this] {
        if (!Draining())
            Ready();
    });
    connect(&watch_, &LockFolderEvents::filesChanged, this, &EngineDrain::FilesChanged);
    connect(&watch_, &LockFolderEvents::fileRemoved, this, &EngineDrain::FileRemoved);
    clock_.start();
}

EngineDrain::~EngineDrain() {
    Let();
}

bool EngineDrain::Ready() {
    if (Draining() || removed_.isActive())
        return false;
    const QByteArray path = QFile::encodeName(folder_);
    struct stat seen {};
    const bool own =
        lstat(path.constData(), &seen) == 0 && S_ISDIR(seen.st_mode) && seen.st_uid == geteuid();
    const InstanceEngines::Folder inPlace{seen.st_dev, seen.st_ino};
    if (own && held_ == inPlace) {
        // The engines' folder itself: at most its mode to set back.
        if ((seen.st_mode & 07777) != 0700) {
            QString what;
            LockFolder::Ensure(folder_, what);
            log_(what);
        }
        return true;
    }
    const QList<InstanceEngines::Engine> engines = engines_.Find();
    if (own && !held_ && InstanceEngines::AllOn(engines, inPlace)) {
        // The first look (the door's start, a restart in place, a folder that could not be had):
        // the folder in place is the one every live engine works on, or no engine lives.
        if ((seen.st_mode & 07777) != 0700) {
            QString what;
            LockFolder::Ensure(folder_, what);
            log_(what);
        }
        return Hold();
    }
    if (engines.isEmpty())
        return MakeFolder();
    Drain(Cause::FolderLost, engines, QString());
    return false;
}

void EngineDrain::Ended(pid_t pid, int status, bool suite) {
    if (Draining() || !InstanceEngines::EndedMidWork(status))
        return;
    const QList<InstanceEngines::Engine> engines = engines_.Find();
    if (!InstanceEngines::EndedOnBusError(status)) {
        // The suite's own engines run no member's statement: two of them ending on a fault or an
        // abort within the window is a shared area broken, drained once.
        const qint64 now = clock_.elapsed();
        while (!suiteAborts_.isEmpty() && now - suiteAborts_.first() > AbortsWindowMs)
            suiteAborts_.removeFirst();
        if (suite && WTERMSIG(status) != SIGKILL)
            suiteAborts_ << now;
        if (suiteAborts_.size() >= 2 && !engines.isEmpty()) {
            suiteAborts_.clear();
            Drain(
                Cause::FilesChanged, engines,
                QStringLiteral("Moteurs de l'instance arrêtés en plein travail à la suite "
                               "(dernier : %1, signal %2) : une zone de verrous partagée peut être "
                               "abîmée, %3 autres moteurs arrêtés, dossier des verrous refait")
                    .arg(pid)
                    .arg(WTERMSIG(status))
                    .arg(engines.size()));
            return;
        }
        // Its connection alone is lost. With no other engine left, the next one waits until the
        // areas the ended one held are let go, else it takes them as they are (see `Reaped`).
        if (engines.isEmpty())
            Drain(Cause::Settle, engines, QString());
        return;
    }
    // A bus error on a mapped lock table is what a full file system gives: said, since only
    // space given back ends it (each engine that meets it ends the same way until then).
    struct statvfs space {};
    const bool full =
        statvfs(QFile::encodeName(folder_).constData(), &space) == 0 && space.f_bavail == 0;
    Drain(Cause::EngineEnded, engines,
          QStringLiteral("Moteur %1 arrêté en plein travail (signal %2%3) : la zone de verrous "
                         "partagée peut rester tenue ou abîmée, %4 autres moteurs de l'instance "
                         "arrêtés avant le suivant")
              .arg(pid)
              .arg(WTERMSIG(status))
              .arg(full ? QStringLiteral(", système de fichiers du dossier des verrous plein")
                        : QString())
              .arg(engines.size()));
}

void EngineDrain::Drain(Cause cause, const QList<InstanceEngines::Engine>& engines,
                        const QString& why) {
    // A file changed: no engine makes a table in the old folder before it is made anew.
    if (cause == Cause::FilesChanged)
        Shut(true);
    cause_ = cause;
    refused_ = 0;
    removed_.stop();
    if (cause != Cause::Settle) {
        ++drains_;
        log_(cause == Cause::FolderLost
                 ? QStringLiteral("Dossier des verrous %1 perdu ou changé : connexions en attente, "
                                  "%2 moteurs arrêtés avant qu'il soit refait")
                       .arg(folder_)
                       .arg(engines.size())
                 : why);
    }
    InstanceEngines::Signal(engines, SIGTERM);
    stop_.start();
    look_.start();
}

void EngineDrain::Reaped() {
    if (!Draining())
        return;
    const QList<InstanceEngines::Engine> engines = engines_.Find();
    if (!engines.isEmpty()) {
        // Past their bound, those left (and any that came since) are killed at each look.
        if (!stop_.isActive())
            InstanceEngines::Signal(engines, SIGKILL);
        return;
    }
    // The folder kept (an engine ended mid-work): its areas let go too, so that the next engine
    // makes them anew. An area still locked past the bound with no engine left is given up with
    // its folder: the folder is moved aside and made again.
    bool renew = *cause_ == Cause::FilesChanged;
    if (*cause_ == Cause::EngineEnded || *cause_ == Cause::Settle) {
        const QString area = LockAreas::Held(heldFd_);
        if (!area.isEmpty()) {
            if (!areasWait_.isValid())
                areasWait_.start();
            if (areasWait_.elapsed() < areasFreeMs_)
                return;
            log_(QStringLiteral("Zone de verrous %1 encore tenue %2 ms après le dernier moteur : "
                                "dossier des verrous refait")
                     .arg(area)
                     .arg(areasWait_.elapsed()));
            renew = true;
        }
    }
    areasWait_.invalidate();
    stop_.stop();
    look_.stop();
    const Cause cause = *cause_;
    cause_.reset();
    // Made again (a lost folder), or the same one held again (an engine ended mid-work): the
    // next engine makes the lock area anew, no engine of the old one being left. The folder
    // held stays held until the new one is (its inode number goes to no new folder).
    if (!MakeFolder(renew))
        log_(QStringLiteral("Dossier des verrous %1 non refait : essayé de nouveau avant le "
                            "prochain moteur")
                 .arg(folder_));
    if (cause == Cause::Settle) {
        emit served();
        return;
    }
    log_(cause == Cause::FolderLost
             ? QStringLiteral("Dossier des verrous %1 refait, les moteurs d'avant tous arrêtés : "
                              "connexions servies de nouveau (%2 refusées entre-temps)")
                   .arg(folder_)
                   .arg(refused_)
             : QStringLiteral("Moteurs de l'instance tous arrêtés, zone de verrous refaite par le "
                              "suivant : connexions servies de nouveau (%1 refusées entre-temps)")
                   .arg(refused_));
    emit served();
}

void EngineDrain::FilesChanged() {
    if (Draining() || !held_)
        return;
    const QList<InstanceEngines::Engine> engines = engines_.Find();
    if (engines.isEmpty())
        return;
    Drain(Cause::FilesChanged, engines,
          QStringLiteral("Fichier du dossier des verrous %1 renommé, remplacé ou verrou de "
                         "démarrage retiré pendant que des moteurs vivent : %2 moteurs arrêtés, "
                         "dossier des verrous refait")
              .arg(folder_)
              .arg(engines.size()));
}

void EngineDrain::FileRemoved() {
    if (Draining() || removed_.isActive() || !held_)
        return;
    const auto astray = AstrayEngines(engines_.Find());
    if (astray == 0)
        return;
    // Several engines on removed tables: no last user's own removal (the only engine of its
    // table), so no new table is made until it is looked at again.
    if (astray > 1)
        Shut(true);
    removedSince_.start();
    removed_.start();
}

void EngineDrain::RemovedLookAgain() {
    if (Draining())
        return;
    const QList<InstanceEngines::Engine> engines = engines_.Find();
    const auto astray = AstrayEngines(engines);
    if (astray == 0) {
        // The table's last user removed it and let it go: the engines held meanwhile start.
        removed_.stop();
        Shut(false);
        emit served();
        return;
    }
    if (astray > 1)
        Shut(true);
    if (removedSince_.elapsed() < RemovedGraceMs)
        return;
    Drain(Cause::FilesChanged, engines,
          QStringLiteral("Table du dossier des verrous %1 retirée pendant qu'un moteur s'en sert : "
                         "%2 moteurs arrêtés, dossier des verrous refait")
              .arg(folder_)
              .arg(engines.size()));
}

bool EngineDrain::MakeFolder(bool renew) {
    QString what;
    const LockFolder::Outcome outcome =
        renew ? LockFolder::Renew(folder_, what) : LockFolder::Ensure(folder_, what);
    if (!what.isEmpty())
        log_(what);
    if (outcome == LockFolder::Outcome::Failed || !Hold()) {
        // Tried again before the next engine.
        Let();
        return false;
    }
    return true;
}

void EngineDrain::Shut(bool shut) {
    if (heldFd_ < 0 || shut == shut_)
        return;
    // Through the descriptor: the folder held, whatever stands at its path now.
    const QByteArray byFd = "/proc/self/fd/" + QByteArray::number(heldFd_);
    if (::chmod(byFd.constData(), shut ? 0500 : 0700) == 0 || !shut)
        shut_ = shut;
}

bool EngineDrain::Hold() {
    const int fd =
        open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat seen {};
    if (fd < 0 || fstat(fd, &seen) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    Let();
    heldFd_ = fd;
    held_ = InstanceEngines::Folder{seen.st_dev, seen.st_ino};
    watch_.Watch(heldFd_);
    return true;
}

void EngineDrain::Let() {
    // A folder kept (held again, or no longer the one at the path) is writable again.
    Shut(false);
    watch_.Stop();
    if (heldFd_ >= 0)
        ::close(heldFd_);
    heldFd_ = -1;
    held_.reset();
}

} // namespace tess
