#pragma once

#include "common/records/TUserRecord.h"

#include <QSqlDatabase>
#include <future>
#include <optional>

namespace tess {

// The users of a write, read and packed on a worker thread with a connection of its own while
// the functions before the users run: the users function then finds them ready instead of
// holding the link for the read of ten thousand rows. A read that fails gives nothing, and
// the users function reads them itself (and reports its error).
class TUserPreload {
public:
    TUserPreload() = default;
    ~TUserPreload();
    TUserPreload(const TUserPreload&) = delete;
    TUserPreload& operator=(const TUserPreload&) = delete;

    // Starts reading the users of the site behind `site` (its connection is cloned on the
    // worker thread). A read already running is waited for and dropped.
    void Start(const QSqlDatabase& site);
    bool IsStarted() const { return future_.valid(); }
    // The users, once the worker is done (waits for it); nothing when none was started or the
    // read failed.
    std::optional<TUserRecord::PackedUsers> Take();

private:
    std::future<std::optional<TUserRecord::PackedUsers>> future_;
};

} // namespace tess
