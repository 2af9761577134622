#pragma once

#include <QByteArray>
#include <optional>
#include <sys/types.h>

namespace tess {

// The group of the suite's accounts (`tessaline`: the service's, every operator's, the
// gateway's), which the files they all read are given.
class SuiteGroup {
public:
    // Its id, or nothing where the machine has no such group.
    static std::optional<gid_t> Id();

    // Tests stand a group of their choice in for it (an empty name: the real one again).
    static void SetNameForTests(const QByteArray& name);
};

} // namespace tess
