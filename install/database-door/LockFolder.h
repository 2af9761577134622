#pragma once

#include <QString>

namespace tess {

// The engines' lock folder, checked before each engine starts: an engine that finds it gone,
// closed to its account or replaced ends at once, so a lost folder must cost reattachments and
// never a command. The door makes it again only once no engine of the old one lives
// (`DatabaseDoor`): a folder made beside running engines would give a database two lock tables. It
// lies in a folder of the door's account (the instance's state folder), where that account alone
// can make it again: a real folder of the account's own, mode 0700. Missing, it is made; the
// account's own with another mode, its mode is set back; anything else in its place (a link, a
// file, another account's folder) is moved aside to "<name>.replaced-<time>" and a new folder made,
// so that no engine opens its lock files through what another account put there.
class LockFolder {
public:
    enum class Outcome { InPlace, Made, ModeRestored, Replaced, Failed };

    // `what` says what was done or why it failed, for the log.
    static Outcome Ensure(const QString& path, QString& what);
    // The folder in place, whatever it is, moved aside as above and a new one made (Replaced),
    // so that no file of the old one is used again; Failed when it cannot be.
    static Outcome Renew(const QString& path, QString& what);

private:
    // Moves what is at `name` aside; its new name in `aside`.
    static bool MoveAside(const QByteArray& name, QByteArray& aside, QString& what);
    static bool Make(const QByteArray& name, QString& what);
};

} // namespace tess
