#pragma once

#include <QObject>

class QSocketNotifier;

namespace tess {

// What happens to the lock folder the door holds, told by the system as it happens (inotify on
// the folder itself, through the descriptor the door holds, so that the very folder is watched
// whatever becomes of its name), not only looked at when a connection comes: the folder removed,
// moved or its mode changed (`folderChanged`), a file in it moved in, out or over another, or
// the engines' start lock ("fb_init") removed (`filesChanged`: no engine does either), another
// file in it removed (`fileRemoved`: an engine removes a lock table, its trace and mapping areas
// itself once no other engine uses them, so the door looks whether an engine still maps one that
// was removed). The events queue while the door is busy and are read on its event loop.
class LockFolderEvents : public QObject {
    Q_OBJECT
public:
    explicit LockFolderEvents(QObject* parent = nullptr);
    ~LockFolderEvents() override;

    // Watches the folder `folderFd` names (any descriptor of it, O_PATH will do) in place of the
    // one watched before; false when the system cannot.
    bool Watch(int folderFd);
    void Stop();

signals:
    void folderChanged();
    void filesChanged();
    void fileRemoved();

private:
    void Read();

    int inotify_ = -1;
    int watch_ = -1;
    QSocketNotifier* readable_ = nullptr;
};

} // namespace tess
