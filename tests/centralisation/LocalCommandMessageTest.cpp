/*
 * Checks how the bytes received on the command port are read, first as a gateway login and then as
 * a one-letter command.
 */
#include "centralisation/LocalCommandMessage.h"

#include <gtest/gtest.h>

using tess::LocalCommandMessage;
using Command = tess::LocalCommandMessage::Command;

TEST(LocalCommandMessage, TheGatewayLoginIsFoundBeforeTheFirstNul) {
    EXPECT_TRUE(LocalCommandMessage::IsGatewayLogin("LOGIN FRONTAL"));
    // The explicit length keeps the bytes after the NUL: 14 before it, the NUL itself and 2 after
    // make 17.
    EXPECT_TRUE(LocalCommandMessage::IsGatewayLogin(QByteArray("xLOGIN FRONTAL\0yy", 17)));
    EXPECT_FALSE(LocalCommandMessage::IsGatewayLogin(QByteArray("C\0LOGIN FRONTAL", 15)));
    EXPECT_FALSE(LocalCommandMessage::IsGatewayLogin("LOGIN"));
    EXPECT_FALSE(LocalCommandMessage::IsGatewayLogin(QByteArray()));
}

TEST(LocalCommandMessage, TheFirstLetterGivesTheCommand) {
    // "CM" gives Status although "M" alone gives Restart, and an empty message differs from one
    // holding a single NUL.
    const struct {
        QByteArray data;
        Command command;
    } cases[] = {{QByteArray(), Command::None},
                 {"C", Command::Status},
                 {"CM", Command::Status},
                 {"A", Command::Stop},
                 {"M", Command::Restart},
                 {"R", Command::Restart},
                 {QByteArray(1, '\0'), Command::Restart}};
    for (const auto& c : cases)
        EXPECT_EQ(c.command, LocalCommandMessage::CommandOf(c.data)) << c.data.toHex().constData();
}
