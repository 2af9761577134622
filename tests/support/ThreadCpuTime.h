#pragma once

#include <QtGlobal>

#include <time.h>

namespace tess::test {

// The processor time of the calling thread, in ms, its time in the system included. A thread
// that keeps working sees it go as the clock goes; one the machine does not run, on a busy
// machine, sees it stand still.
inline qint64 ThreadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace tess::test
