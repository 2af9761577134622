/*
 * Feeds chunks of bytes to a CentralisationAnswer and checks, after each one, what Take returns
 * and which block is held. The steps of a case share one answer, so their order matters; Restart
 * has its own test because a step can only call Take.
 */
#include "common/CentralisationAnswer.h"

#include <gtest/gtest.h>

using tess::CentralisationAnswer;

namespace {

// One step: bytes received, whether the status block was awaited, and what follows.
struct Step {
    QByteArray data;
    bool status;
    bool answered;
    QByteArray block;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

class CentralisationAnswerTest : public ::testing::TestWithParam<Case> {};

TEST_P(CentralisationAnswerTest, KeepsElevenBytesWhateverComes) {
    CentralisationAnswer answer;
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(step.answered, answer.Take(step.data, step.status));
        EXPECT_EQ(step.block, answer.Block());
        EXPECT_EQ(CentralisationAnswer::Size, answer.Block().size());
    }
}

// The block expected as long as nothing received has replaced it.
const QByteArray Zero(11, '\0');

// Pieces add up: 3 + 8 = 11. Twelve bytes overshoot, so Take returns true, the former block stays
// and the next 11 bytes start afresh.
INSTANTIATE_TEST_SUITE_P(
    Cases, CentralisationAnswerTest,
    ::testing::Values(
        Case{"WholeBlock", {{"CCADDDDDDDD", true, true, "CCADDDDDDDD"}}},
        Case{"BlockInPieces",
             {{"CCA", true, false, Zero}, {"DDDDDDDD", true, true, "CCADDDDDDDD"}}},
        Case{"MoreThanABlockKeepsTheFormer",
             {{"CCCCCCCCCCCC", true, true, Zero}, {"ACCCCCCCCCC", true, true, "ACCCCCCCCCC"}}},
        Case{"EchoOverwritesByteZero",
             {{"CDDDDDDDDDD", true, true, "CDDDDDDDDDD"}, {"A", false, true, "ADDDDDDDDDD"}}},
        Case{"LongEchoIsDropped", {{QByteArray(40, 'x'), false, true, Zero}}},
        Case{"EmptyEchoAnswers", {{QByteArray(), false, true, Zero}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Five A and six D make 11; had the five C stayed, the last Take would have reached 16.
TEST(CentralisationAnswer, RestartDropsAHalfBlock) {
    CentralisationAnswer answer;
    EXPECT_FALSE(answer.Take("CCCCC", true));
    answer.Restart();
    EXPECT_FALSE(answer.Take("AAAAA", true));
    EXPECT_TRUE(answer.Take("DDDDDD", true));
    EXPECT_EQ(QByteArray("AAAAADDDDDD"), answer.Block());
}

} // namespace
