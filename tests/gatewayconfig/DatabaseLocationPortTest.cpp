/*
 * Checks the two string functions that read and replace the port inside a database location of the
 * form server, slash, port, final character. PortText only extracts, giving an empty text when
 * there is no port to show. WithPort returns a change that holds either a new value or a French
 * refusal, and callers ask Accepted() before they use the value. Both split at the first slash, so
 * they agree on where the port starts.
 */
#include "gateway/config/DatabaseLocationPort.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// The final character is dropped whatever it is: in "host/3050:" the slash is at index 4, and what
// lies between it and the closing colon is "3050".
TEST(DatabaseLocationPort, PortTextIsBetweenTheFirstSlashAndTheLastCharacter) {
    const struct {
        const char* location;
        const char* port;
    } cases[] = {
        {"host/3050:", "3050"},
        {"192.168.1.20/3051:", "3051"},
        {"host/:", ""},
        {"host/", ""},
        {"", ""},
        {"host:", ""},           // the server's default port: no port to show
        {"a/b/3050:", "b/3050"}, // the first "/" counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseLocationPort::PortText(c.location), c.port) << c.location;
}

// The server part up to the first slash is kept, and everything after it gives way to the port and
// a colon, so "h/x/y:" loses "x/y". Ports 1 and 65535 are the accepted bounds.
TEST(DatabaseLocationPort, WithPortReplacesWhatFollowsTheFirstSlash) {
    const auto change = DatabaseLocationPort::WithPort("host/3050:", "3051");
    ASSERT_TRUE(change.Accepted()) << qPrintable(change.refusal);
    EXPECT_EQ(change.value, "host/3051:");
    EXPECT_EQ(DatabaseLocationPort::WithPort("host/:", "1").value, "host/1:");
    EXPECT_EQ(DatabaseLocationPort::WithPort("h/x/y:", "65535").value, "h/65535:");
}

// Each row has a single fault. The port must be digits alone: " 3051" is refused for its leading
// space, not trimmed.
TEST(DatabaseLocationPort, RefusesAPrefixWithoutServerOrAPortOutOfRange) {
    const struct {
        const char* location;
        const char* port;
        const char* says;
    } cases[] = {
        {"", "3050", "ne nomme aucun serveur"},
        {"host:", "3050", "ne nomme aucun serveur"},
        {"host/3050:", "", "est vide"},
        {"host/3050:", "0", "entre 1 et 65535"},
        {"host/3050:", "65536", "entre 1 et 65535"},
        {"host/3050:", "99999", "entre 1 et 65535"},
        {"host/3050:", "30a0", "entre 1 et 65535"},
        {"host/3050:", " 3051", "entre 1 et 65535"},
    };
    for (const auto& c : cases) {
        const auto change = DatabaseLocationPort::WithPort(c.location, c.port);
        EXPECT_FALSE(change.Accepted()) << c.location << " " << c.port;
        EXPECT_TRUE(change.refusal.contains(QString::fromUtf8(c.says)))
            << qPrintable(change.refusal);
        // A refused change carries no value, so a caller that ignores the refusal has no
        // half-built location to store.
        EXPECT_TRUE(change.value.isEmpty());
    }
}

} // namespace
} // namespace tess
