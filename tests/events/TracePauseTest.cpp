// The pause of the live event trace: 30 ticks counted down in the resume caption, then the
// trace resumes by itself; a scroll away from the newest row restarts the count.
#include "workstation/events/TracePause.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

const QString Designed = QStringLiteral("R&eprendre le défilement");

TEST(TracePauseTest, ThePauseCountsDownAndResumesAfterThirtyTicks) {
    TracePause pause;
    EXPECT_EQ(pause.ResumeCaption(Designed), Designed);
    pause.Pause();
    EXPECT_EQ(pause.ResumeCaption(Designed), Designed + " (30)");
    QStringList captions;
    int ticks = 0;
    while (!pause.Tick()) {
        captions << pause.ResumeCaption(Designed);
        ASSERT_LT(++ticks, 100);
    }
    ++ticks;
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(captions.size(), 29);
    EXPECT_EQ(captions.first(), Designed + " (29)");
    EXPECT_EQ(captions.last(), Designed + " (1)");
    EXPECT_FALSE(pause.IsPaused());
    EXPECT_FALSE(pause.Tick()); // nothing while running
}

TEST(TracePauseTest, AScrollAwayRestartsTheCountAndBackToTheNewestRowResumes) {
    TracePause pause;
    pause.Pause();
    for (int i = 0; i < 20; ++i)
        ASSERT_FALSE(pause.Tick());
    EXPECT_EQ(pause.Countdown(), 10);
    pause.ViewMoved(false);
    EXPECT_EQ(pause.Countdown(), 30);
    EXPECT_TRUE(pause.IsPaused());
    pause.ViewMoved(true);
    EXPECT_FALSE(pause.IsPaused());
    // From running, a scroll away pauses.
    pause.ViewMoved(false);
    EXPECT_TRUE(pause.IsPaused());
    pause.Resume();
    EXPECT_EQ(pause.ResumeCaption(Designed), Designed);
}

} // namespace
} // namespace tess::test
