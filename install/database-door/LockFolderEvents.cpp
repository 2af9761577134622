#include "install/database-door/LockFolderEvents.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tess {

namespace {

constexpr uint32_t FolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
constexpr uint32_t RenameEvents = IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t Events = FolderEvents | RenameEvents | IN_DELETE | IN_ONLYDIR;

} // namespace

LockFolderEvents::LockFolderEvents(QObject* parent) : QObject(parent) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return;
    readable_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &LockFolderEvents::Read);
}

LockFolderEvents::~LockFolderEvents() {
    delete readable_;
    if (inotify_ >= 0)
        ::close(inotify_);
}

bool LockFolderEvents::Watch(int folderFd) {
    Stop();
    if (inotify_ < 0 || folderFd < 0)
        return false;
    // The descriptor's own name leads to the folder it holds, whatever its path is now.
    const QByteArray byFd = "/proc/self/fd/" + QByteArray::number(folderFd);
    watch_ = inotify_add_watch(inotify_, byFd.constData(), Events);
    return watch_ >= 0;
}

void LockFolderEvents::Stop() {
    if (watch_ >= 0)
        inotify_rm_watch(inotify_, watch_);
    watch_ = -1;
}

void LockFolderEvents::Read() {
    bool folder = false, renamed = false, removed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events lost: everything looked at again.
                folder = renamed = removed = true;
                continue;
            }
            // The events of a folder watched before (its last ones, and its end) are its own.
            if (event->wd != watch_ || watch_ < 0)
                continue;
            // A file's change of mode is no folder's (only the folder's own events name no file).
            folder = folder || (event->len == 0 && (event->mask & (FolderEvents | IN_IGNORED)));
            const bool startLock =
                event->len > 0 && std::strncmp(event->name, "fb_init", event->len) == 0;
            renamed =
                renamed || (event->mask & RenameEvents) || ((event->mask & IN_DELETE) && startLock);
            removed = removed || (event->mask & IN_DELETE);
        }
    }
    if (folder)
        emit folderChanged();
    if (renamed)
        emit filesChanged();
    if (removed)
        emit fileRemoved();
}

} // namespace tess
