// Who holds a port of this machine: the kernel's answers as the lookup reads them, and the real
// lookup against sockets of another account.
#include "common/net/PortHolderAccount.h"
#include "common/net/SuiteAccounts.h"
#include "tests/support/ForeignAccount.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace tess {
namespace {

// Byte arrays laid out like sock_diag replies go to PortHolderAccount::ReadAnswer, so the choice
// of holder is tested without the kernel; the bytes of a request are then unpacked and checked.
// The second test runs the live lookup against sockets of another account, and so needs root.
// Message and Done build the replies from a Socket description. Sequence and Port tie the two
// sides together: the reader is given the same values as the messages carry, except where a case
// changes one on purpose.
constexpr quint32 Sequence = 9;
constexpr quint16 Port = 10023;

struct Socket {
    int family = AF_INET;
    int state = TCP_LISTEN;
    const char* address = "127.0.0.1";
    quint16 port = Port;
    uint owner = 65534;
    int v6Only = -1; // -1: the answer does not say
    quint32 sequence = Sequence;
};

// One message of a dump's answer for that socket.
QByteArray Message(const Socket& socket) {
    struct {
        nlmsghdr header;
        inet_diag_msg message;
        rtattr attribute;
        quint8 value;
        // Fills the one-byte value up to the four-byte netlink boundary, so the next message
        // appended starts aligned.
        quint8 padding[3];
    } reply{};
    const bool withAttribute = socket.v6Only >= 0;
    // The length counts the value but not its padding: 16 + 72 + 4 + 1 = 93 bytes with the
    // attribute, 88 without it.
    reply.header.nlmsg_len = withAttribute
                                 ? sizeof reply - sizeof reply.padding
                                 : static_cast<__u32>(NLMSG_LENGTH(sizeof(inet_diag_msg)));
    reply.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    reply.header.nlmsg_flags = NLM_F_MULTI;
    reply.header.nlmsg_seq = socket.sequence;
    reply.message.idiag_family = static_cast<__u8>(socket.family);
    reply.message.idiag_state = static_cast<__u8>(socket.state);
    reply.message.id.idiag_sport = htons(socket.port);
    const QHostAddress address(QString::fromLatin1(socket.address));
    if (socket.family == AF_INET)
        reply.message.id.idiag_src[0] = htonl(address.toIPv4Address());
    else
        std::memcpy(reply.message.id.idiag_src, address.toIPv6Address().c, 16);
    reply.message.idiag_uid = socket.owner;
    reply.message.idiag_inode = 4321;
    reply.attribute.rta_len = RTA_LENGTH(1);
    reply.attribute.rta_type = INET_DIAG_SKV6ONLY;
    reply.value = static_cast<quint8>(socket.v6Only > 0);
    // Cut at the aligned length: 93 rounds up to 96 and keeps the padding, while 88 drops the
    // attribute altogether, so an answer with v6Only at -1 really says nothing about it.
    return QByteArray(reinterpret_cast<const char*>(&reply), sizeof reply)
        .left(static_cast<qsizetype>(NLMSG_ALIGN(reply.header.nlmsg_len)));
}

// The end of a dump: a 16-byte header and a zero int, 20 bytes as nlmsg_len declares.
QByteArray Done() {
    nlmsghdr done{};
    done.nlmsg_len = NLMSG_LENGTH(sizeof(int));
    done.nlmsg_type = NLMSG_DONE;
    done.nlmsg_seq = Sequence;
    return QByteArray(reinterpret_cast<const char*>(&done), sizeof done) + QByteArray(4, '\0');
}

// Which socket of a dump holds the address a program wants, and whose it is: only one on the
// port that takes what reaches that address, in answer to this request; a listener before a
// socket only bound, the exact address before a wildcard, a v6-only socket never for IPv4.
TEST(PortHolderAccountTest, TheSocketThatTakesTheAddressNamesTheHolder) {
    const auto with = [](auto change) {
        Socket socket;
        change(socket);
        return socket;
    };
    const Socket nobodyListening;
    const Socket rootOnAny = with([](Socket& s) { s.address = "0.0.0.0", s.owner = 0; });
    const Socket dualStack = with(
        [](Socket& s) { s.family = AF_INET6, s.address = "::", s.owner = 1001, s.v6Only = 0; });
    const Socket v6Only = with(
        [](Socket& s) { s.family = AF_INET6, s.address = "::", s.owner = 1001, s.v6Only = 1; });
    const Socket mapped = with([](Socket& s) {
        s.family = AF_INET6, s.address = "::ffff:127.0.0.1", s.owner = 1002, s.v6Only = 0;
    });
    // TCP_CLOSE is the state the kernel reports for a socket bound but neither listening nor
    // connected.
    const Socket boundOnly = with([](Socket& s) { s.state = TCP_CLOSE, s.owner = 1003; });
    const Socket otherAddress = with([](Socket& s) { s.address = "127.0.0.2"; });
    const Socket otherPort = with([](Socket& s) { s.port = Port + 1; });
    const Socket otherRequest = with([](Socket& s) { s.sequence = Sequence + 1; });
    const Socket connected = with([](Socket& s) { s.state = TCP_ESTABLISHED; });

    struct Case {
        const char* what;
        QByteArray answer;
        const char* wanted;
        std::optional<uint> holder;
    };
    // The wildcard comes first, so the exact address has to win by its rank and not by its place
    // in the answer.
    const QByteArray all = Message(rootOnAny) + Message(nobodyListening) + Done();
    // In the case of a listener before a bound socket, the bound one comes first and has the exact
    // address, yet root's wildcard listener wins: the state outweighs the address. The cut answer
    // keeps 60 bytes of a message whose header declares 88.
    const Case cases[] = {
        {"a listener on the address", Message(nobodyListening) + Done(), "127.0.0.1", 65534},
        {"the exact address before the wildcard", all, "127.0.0.1", 65534},
        {"the wildcard for another address", all, "127.0.0.3", 0u},
        {"any socket on the port for a wildcard", Message(nobodyListening) + Done(), "0.0.0.0",
         65534},
        {"a dual-stack IPv6 listener takes IPv4", Message(dualStack) + Done(), "127.0.0.1", 1001u},
        {"a v6-only listener does not", Message(v6Only) + Done(), "127.0.0.1", std::nullopt},
        {"a v6-only listener takes IPv6", Message(v6Only) + Done(), "::1", 1001u},
        {"an IPv4 wildcard does not take IPv6", Message(rootOnAny) + Done(), "::1", std::nullopt},
        {"IPv4 loopback is not IPv6 loopback", Message(nobodyListening) + Done(), "::1",
         std::nullopt},
        {"a mapped address", Message(mapped) + Done(), "127.0.0.1", 1002u},
        {"a socket bound and not listening", Message(boundOnly) + Done(), "127.0.0.1", 1003u},
        {"a listener before a bound socket", Message(boundOnly) + Message(rootOnAny) + Done(),
         "127.0.0.1", 0u},
        {"another address", Message(otherAddress) + Done(), "127.0.0.1", std::nullopt},
        {"another port", Message(otherPort) + Done(), "127.0.0.1", std::nullopt},
        {"another request's answer", Message(otherRequest) + Done(), "127.0.0.1", std::nullopt},
        {"a connected socket", Message(connected) + Done(), "127.0.0.1", std::nullopt},
        {"nothing after the end", Done() + Message(nobodyListening), "127.0.0.1", std::nullopt},
        {"a cut answer", Message(nobodyListening).left(60), "127.0.0.1", std::nullopt},
        {"nothing", QByteArray(), "127.0.0.1", std::nullopt},
    };
    for (const Case& c : cases) {
        const PortHolderAccount::Found found = PortHolderAccount::ReadAnswer(
            c.answer, QHostAddress(QString::fromLatin1(c.wanted)), Port, Sequence);
        // The rank tells whether a socket was found; the uid cannot, since 0 is root, a valid
        // holder.
        EXPECT_EQ(found.rank > 0 ? std::optional<uint>(found.uid) : std::nullopt, c.holder)
            << c.what;
    }

    // The request is a dump of the port's sockets in those states, for that family.
    const QByteArray request =
        PortHolderAccount::Request(Port, AF_INET6, PortHolderAccount::Listening, Sequence);
    // Checked with ASSERT because the two copies below read exactly this many bytes.
    ASSERT_EQ(request.size(), static_cast<qsizetype>(sizeof(nlmsghdr) + sizeof(inet_diag_req_v2)));
    nlmsghdr header{};
    inet_diag_req_v2 sent{};
    std::memcpy(&header, request.constData(), sizeof header);
    std::memcpy(&sent, request.constData() + sizeof header, sizeof sent);
    EXPECT_TRUE(header.nlmsg_flags & NLM_F_DUMP);
    EXPECT_EQ(sent.sdiag_family, AF_INET6);
    EXPECT_EQ(ntohs(sent.id.idiag_sport), Port);
    // The states are a mask with one bit for each TCP state; equality proves that no other state
    // is asked for.
    EXPECT_EQ(sent.idiag_states, 1U << TCP_LISTEN);
}

// The real table: a port another account listens on or only binds, a port of this process,
// a free port.
TEST(PortHolderAccountTest, TheRealLookupNamesTheAccountHoldingThePort) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    // Were this process nobody itself, the squatter's sockets and its own would have the same
    // owner and the test would prove nothing.
    ASSERT_NE(geteuid(), test::ForeignAccount::NobodyUid);
    // Port 0 lets the kernel choose. The number is read while the probe still listens, and the
    // probe's destruction on return releases the port for the next socket.
    const auto freePort = [] {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return probe.serverPort();
    };
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "listening" : "bound only");
        const quint16 port = freePort();
        test::PortSquatter squatter("127.0.0.1", port, 2, 20000, listening);
        // The lookup reads the table as it stands, so the squatter must hold its port before the
        // first Find.
        ASSERT_TRUE(squatter.WaitBound(5000));
        EXPECT_EQ(PortHolderAccount::Find(QHostAddress::LocalHost, port),
                  std::optional<uint>(test::ForeignAccount::NobodyUid));
        EXPECT_EQ(PortHolderAccount::Find(QHostAddress::Any, port),
                  std::optional<uint>(test::ForeignAccount::NobodyUid));
        EXPECT_EQ(PortHolderAccount::Find(QHostAddress("127.0.0.2"), port), std::nullopt)
            << "a socket on 127.0.0.1 does not take 127.0.0.2";
        // Holder gives as text the account that Find gives as a number.
        EXPECT_EQ(PortHolderAccount::Holder(QHostAddress::LocalHost, port),
                  SuiteAccounts::NameAndNumber(test::ForeignAccount::NobodyUid));
        squatter.Stop();
    }

    // Qt opens a dual-stack socket for Any where IPv6 is available, so this one listener must be
    // found for both an IPv4 address and ::1.
    QTcpServer own;
    ASSERT_TRUE(own.listen(QHostAddress::Any, 0));
    EXPECT_EQ(PortHolderAccount::Find(QHostAddress("127.0.0.2"), own.serverPort()),
              std::optional<uint>(geteuid()))
        << "a dual-stack wildcard takes every IPv4 address";
    EXPECT_EQ(PortHolderAccount::Find(QHostAddress::LocalHostIPv6, own.serverPort()),
              std::optional<uint>(geteuid()));
    const quint16 free = freePort();
    EXPECT_EQ(PortHolderAccount::Find(QHostAddress::LocalHost, free), std::nullopt);
    // With no holder, Find is empty, but Holder still returns a text that can be shown.
    EXPECT_EQ(PortHolderAccount::Holder(QHostAddress::LocalHost, free), "compte inconnu");
}

} // namespace
} // namespace tess
