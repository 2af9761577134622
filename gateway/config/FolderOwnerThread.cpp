#include "gateway/config/FolderOwnerThread.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tess {

namespace {

// The calling thread alone becomes the account: the raw system calls, since the C library's
// wrappers change every thread of the process. No other group is kept, as `--clear-groups`.
int BecomeOnThisThread(uid_t uid, gid_t gid) {
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, gid, gid, gid) != 0 ||
        ::syscall(SYS_setresuid, uid, uid, uid) != 0)
        return errno;
    return 0;
}

} // namespace

bool FolderOwnerThread::Run(const QString& folder, const std::function<void()>& work,
                            QString& problem) {
    if (::geteuid() != 0) {
        work();
        return true;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno != ENOENT) {
            problem = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // Not there yet: root's own write makes it, as any program of root's makes it.
        work();
        return true;
    }
    if (st.st_uid == 0) {
        work();
        return true;
    }
    int error = 0;
    std::exception_ptr thrown;
    std::thread owner([&] {
        error = BecomeOnThisThread(st.st_uid, st.st_gid);
        if (error != 0)
            return;
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    owner.join();
    if (thrown)
        std::rethrow_exception(thrown);
    if (error != 0) {
        problem = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    return true;
}

} // namespace tess
