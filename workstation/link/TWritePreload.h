#pragma once

#include "common/records/TRecordReport.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <exception>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace tess {

// The records of the site-wide functions of a write (8 to 14: sectors, zones, schedules,
// holiday groups, users, families), built on worker threads with connections of their own
// while the controller's own functions go out: reading ten thousand users or six thousand
// schedule steps then does not hold the link. The users are built on one thread, the other
// functions in order on another. Each function's result is what the record steps would have
// given on the transfer's thread: its frames with the progress of each, then its notes, or
// the error met after the frames before it.
class TWritePreload {
public:
    struct Step {
        QByteArray frame;
        QString label;
        int position = 0;
        int maximum = 0;
    };
    struct Result {
        QList<Step> steps;
        std::exception_ptr error; // thrown after the steps
        TRecordReport report;
    };

    static bool IsPreloadable(int function) { return function >= 8 && function <= 14; }

    TWritePreload() = default;
    ~TWritePreload();
    TWritePreload(const TWritePreload&) = delete;
    TWritePreload& operator=(const TWritePreload&) = delete;

    // Starts building the preloadable ones of `functions` from the site behind `site` (its
    // connection is cloned on each worker). Results of an earlier start not taken are dropped.
    void Start(const QSqlDatabase& site, const QList<int>& functions);
    // Function f's result, once its worker has built it (waits for it); nothing when f was not
    // started or its worker could not open the site (the steps then build it themselves).
    std::optional<Result> Take(int function);
    // Drops the results not taken (the workers finish first).
    void Clear();

private:
    std::map<int, std::shared_future<std::optional<Result>>> results_;
    std::vector<std::future<void>> workers_;
};

} // namespace tess
