/*
 * Polls `done` between 10 ms waits that run the event loop; the return asks again, so a condition
 * once met must stay met.
 */
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QTest>

namespace tess::test {

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

} // namespace tess::test
