/*
 * Looks up the group id afresh in the system's group database at each call, under a name that
 * tests can replace. A mutex guards that name, which is copied first so the lookup runs unlocked.
 */
#include "common/platform/SuiteGroup.h"

#include <QMutex>
#include <cerrno>
#include <grp.h>
#include <vector>

namespace tess {

namespace {

QMutex nameMutex;
QByteArray standIn;

} // namespace

std::optional<gid_t> SuiteGroup::Id() {
    QByteArray name;
    {
        QMutexLocker lock(&nameMutex);
        name = standIn.isEmpty() ? QByteArrayLiteral("tessaline") : standIn;
    }
    // A group of many members needs a larger buffer than the first.
    for (std::size_t size = 16384; size <= (1u << 22); size *= 4) {
        std::vector<char> buffer(size);
        struct group entry {};
        struct group* found = nullptr;
        const int error = ::getgrnam_r(name.constData(), &entry, buffer.data(), size, &found);
        if (error == ERANGE)
            continue;
        // An absent group is no error to getgrnam_r: it returns 0 and leaves found null, hence
        // both tests.
        if (error != 0 || !found)
            return std::nullopt;
        return found->gr_gid;
    }
    return std::nullopt;
}

void SuiteGroup::SetNameForTests(const QByteArray& name) {
    QMutexLocker lock(&nameMutex);
    standIn = name;
}

} // namespace tess
