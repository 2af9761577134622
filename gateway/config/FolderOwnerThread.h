#pragma once

#include <QString>
#include <functional>

namespace tess {

// Root's work in a folder another account owns (the installed data folder, the service's
// account's, shared with the group tessaline), done as that account, as the installer's steps
// work there (`setpriv --reuid=<owner> --regid=<group> --clear-groups`): root never writes
// through what another account can change, and the files made or rewritten are the owner's,
// with the folder's group, as that account's own writes leave them. The work runs on a thread
// of its own whose credentials alone are switched (Linux keeps them per thread; the process
// and its other threads stay root), joined before `Run` returns; the thread ends with the work.
// Outside that case (not root, the folder root's or not there yet) the work runs here.
class FolderOwnerThread {
public:
    // False, `problem` saying why, when the folder could not be looked at or the thread could
    // not become its owner: the work did not run.
    static bool Run(const QString& folder, const std::function<void()>& work, QString& problem);
};

} // namespace tess
