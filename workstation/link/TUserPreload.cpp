/*
 * Reads the packed users on a worker thread so that the result is ready when Take asks for it. The
 * future is the only state: Start fills it, Take empties it.
 */
#include "workstation/link/TUserPreload.h"

#include "common/records/TRecordError.h"

#include <atomic>

namespace tess {

namespace {

QString NewConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tess-user-preload-%1").arg(++counter);
}

std::optional<TUserRecord::PackedUsers> ReadUsers(const QString& source, const QString& name) {
    std::optional<TUserRecord::PackedUsers> users;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
        if (db.open()) {
            try {
                users = TUserRecord::ReadPacked(db);
            } catch (const TRecordError&) {
                // Read again by the users function, which reports the error.
            }
            // The block ends db's life before removeDatabase, since Qt requires that no handle to
            // the connection remains.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return users;
}

} // namespace

TUserPreload::~TUserPreload() {
    if (future_.valid())
        future_.wait();
}

void TUserPreload::Start(const QSqlDatabase& site) {
    if (future_.valid())
        future_.wait();
    // Cleared first, so a site that isn't open leaves nothing from the previous read for Take.
    future_ = {};
    if (!site.isOpen())
        return;
    future_ = std::async(std::launch::async, ReadUsers, site.connectionName(), NewConnectionName());
}

std::optional<TUserRecord::PackedUsers> TUserPreload::Take() {
    if (!future_.valid())
        return std::nullopt;
    return future_.get();
}

} // namespace tess
