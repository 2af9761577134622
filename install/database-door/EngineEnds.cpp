/*
 * Turns the exit of a watched process into one `ended` signal, by a notifier on its process
 * descriptor.
 */
#include "install/database-door/EngineEnds.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

namespace tess {

EngineEnds::EngineEnds(QObject* parent) : QObject(parent) {}

EngineEnds::~EngineEnds() {
    // A notifier does not close its descriptor when deleted, so that is done here.
    for (QSocketNotifier* notifier : std::as_const(watched_)) {
        ::close(static_cast<int>(notifier->socket()));
        delete notifier;
    }
}

void EngineEnds::Watch(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    watched_.insert(pid, notifier);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] {
        QSocketNotifier* done = watched_.take(pid);
        if (!done)
            return;
        done->setEnabled(false);
        ::close(static_cast<int>(done->socket()));
        // Deleted later, since this runs inside the notifier's own signal.
        done->deleteLater();
        emit ended();
    });
}

} // namespace tess
