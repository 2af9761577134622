// The queue place of one controller: what a frame and an answer leave in it, and that nothing
// longer than the slot runs past it.
#include "common/dispatch/TControllerSlot.h"

#include <gtest/gtest.h>

using namespace tess;

TEST(ControllerSlotTest, FramesAndAnswersLongerThanTheSlotAreCutToIt) {
    TControllerSlot slot;
    slot.target = true;
    slot.Queue(QByteArray(600, 'f'), 3);
    EXPECT_TRUE(slot.pending);
    EXPECT_FALSE(slot.answered);
    EXPECT_EQ(slot.length, TControllerSlot::DataSize);
    EXPECT_EQ(slot.loginMode, 3);
    EXPECT_EQ(slot.Bytes(), QByteArray(TControllerSlot::DataSize, 'f'));

    slot.StoreAnswer(QByteArray(600, 'a'), 600);
    EXPECT_TRUE(slot.answered);
    EXPECT_EQ(slot.length, TControllerSlot::DataSize);
    // No NUL inside the slot: the text still stops at the slot's end.
    EXPECT_EQ(slot.AnswerText(), QByteArray(TControllerSlot::DataSize, 'a'));

    // A length beyond the bytes given never copies past them.
    slot.StoreAnswer(QByteArray("ACK\0", 4), 50);
    EXPECT_EQ(slot.length, 4);
    EXPECT_EQ(slot.AnswerText(), "ACK");

    slot.ClearQueue();
    EXPECT_TRUE(slot.target);
    EXPECT_FALSE(slot.pending || slot.answered);
    EXPECT_EQ(slot.length, 0);
    EXPECT_EQ(slot.loginMode, 0);
}
