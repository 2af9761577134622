// The 11-byte status block: its start value and its writers.
#include "centralisation/ServiceStatusBlock.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(ServiceStatusBlockTest, ZeroBytesUntilResetThenEachWriterChangesOnlyItsByte) {
    ServiceStatusBlock status;
    EXPECT_EQ(status.Bytes(), QByteArray(11, '\0'));

    status.Reset();
    EXPECT_EQ(status.Bytes(), QByteArray("DDDDDDDDDDD"));

    status.SetServer('C');
    status.SetController(1, 'C');
    status.SetController(4, 'A');
    status.SetController(10, 'C');
    EXPECT_EQ(status.Bytes(), QByteArray("CCDDADDDDDC"));
    EXPECT_EQ(status.Server(), 'C');
    EXPECT_EQ(status.Controller(4), 'A');

    // Numbers outside 1 to 10 name no controller and touch nothing.
    for (const int outside : {0, -1, 11, 64}) {
        status.SetController(outside, 'X');
        EXPECT_EQ(status.Controller(outside), 0);
    }
    EXPECT_EQ(status.Bytes(), QByteArray("CCDDADDDDDC"));

    status.Reset();
    EXPECT_EQ(status.Bytes(), QByteArray("DDDDDDDDDDD"));
}

} // namespace
} // namespace tess
