#pragma once

// The running service with ten controllers of site code 7777 (readers 5, 69 and 70), the fake
// gateway logged in on its command port, and ten resending controllers sending bursts of events
// with counters of their own (`ResendingController`).

#include "tests/centralisation/ForwardingFixture.h"
#include "tests/centralisation/ResendingController.h"

#include <memory>
#include <vector>

namespace tess::test {

class LoadFixture : public ForwardingFixture {
protected:
    static constexpr int Controllers = 10;

    void SetUp() override;
    void TearDown() override;

    // Frame i (counter i + 1) of controller n: reader, user, module and unforwarded events in
    // turn.
    static QByteArray MixedFrame(int n, int i);

    // Makes the ten controllers and starts them on the service's event server, with their
    // frames (`MixedFrame` unless given).
    void StartControllers(const ResendingController::Options& options,
                          ResendingController::FrameOf frame = MixedFrame);

    // The lines of the service's log from line `from` on, but those of a normal start and of
    // the controllers' connections.
    QStringList OtherLogLines(qsizetype from = 0) const;

    int TotalAcknowledged() const;
    bool AllDone() const;
    // Rows of the controllers' frames (connection events left out), and the distinct
    // controller and counter pairs among them.
    int FrameRows();
    int DistinctFrameRows();
    // Stored rows that the gateway hears of: codes 101 to 123, 305 to 318 and 325 to 328.
    int ForwardableRows();

    std::vector<std::unique_ptr<ResendingController>> load_;
};

} // namespace tess::test
