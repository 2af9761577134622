#pragma once

#include <QHash>
#include <QObject>

#include <sys/types.h>

class QSocketNotifier;

namespace tess {

// The end of each engine the door starts, told at once (a process descriptor, `pidfd_open`,
// readable when the process ends) rather than at the door's next reaping round: an engine that
// ended mid-work may have left the shared lock area held, and every engine started before the
// door sees that end would wait on it. Where the system gives no process descriptor, the door's
// reaping round alone tells it.
class EngineEnds : public QObject {
    Q_OBJECT
public:
    explicit EngineEnds(QObject* parent = nullptr);
    ~EngineEnds() override;

    // Watches `pid` (a child of the door) until it ends.
    void Watch(pid_t pid);

signals:
    // A watched engine ended (the door reaps it).
    void ended();

private:
    QHash<pid_t, QSocketNotifier*> watched_;
};

} // namespace tess
