// What a Firebird client's first packet asks for: the first bytes of real clients' op_connect
// (fbsvcmgr's service attach, isql's database attach), the other forms taken as a service
// attach, anything else first (an op_dummy, garbage) told apart, and every packet cut short.
#include "install/database-door/FirstPacket.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace tess {
namespace {

using Asks = FirstPacket::Asks;

// op_connect, op_attach, version 3, architecture 36, then the name's length and the name.
QByteArray Connect(const QByteArray& name, quint32 prepared = 19) {
    QByteArray packet = QByteArray::fromHex("00000001");
    for (quint32 word : {prepared, 3u, 36u, static_cast<quint32>(name.size())})
        for (int shift = 24; shift >= 0; shift -= 8)
            packet.append(static_cast<char>((word >> shift) & 0xff));
    packet.append(name);
    packet.append(QByteArray((4 - name.size() % 4) % 4, '\0'));
    // What follows: the count of protocols and the user's identification.
    return packet + QByteArray::fromHex("000000060000014009074d454d424552");
}

TEST(FirstPacketTest, TellsAServiceAttachFromADatabasesByTheNameItGives) {
    const struct {
        const char* what;
        QByteArray bytes;
        Asks asks;
    } cases[] = {
        // As fbsvcmgr and isql-fb of Firebird 3 send them.
        {"fbsvcmgr",
         QByteArray::fromHex("00000001000000130000000300000024000000000000000600000140"),
         Asks::ServiceManager},
        {"isql-fb", QByteArray::fromHex("00000001000000130000000300000024000000192f746d702f7a3165"),
         Asks::Database},
        {"no name", Connect(""), Asks::ServiceManager},
        {"service_mgr", Connect("service_mgr"), Asks::ServiceManager},
        {"SERVICE_MGR", Connect("SERVICE_MGR"), Asks::ServiceManager},
        {"op_service_attach", Connect("/var/lib/x/site.fdb", 82), Asks::ServiceManager},
        // Eleven characters, as long as the service's name.
        {"/d/site.fdb", Connect("/d/site.fdb"), Asks::Database},
        {"an alias", Connect("employee"), Asks::Database},
        {"a long path", Connect(QByteArray(300, 'a')), Asks::Database},
        {"a long path cut short", Connect(QByteArray(300, 'a')).left(40), Asks::Database},
        {"a database made", Connect("/d/new.fdb", 20), Asks::Database},
        {"another operation", QByteArray::fromHex("0000000200000013"), Asks::Unknown},
        {"another operation prepared", Connect("/d/site.fdb", 71), Asks::Unknown},
        // An op_dummy first, which the engine skips: what follows is not the door's to guess.
        {"op_dummy, then a service attach", QByteArray::fromHex("00000047") + Connect(""),
         Asks::Unknown},
        {"op_dummy, then a database attach", QByteArray::fromHex("00000047") + Connect("/d/s.fdb"),
         Asks::Unknown},
        {"text", QByteArray("hello\n"), Asks::Unknown},
        {"garbage", QByteArray::fromHex("ffffffff000000130000000300000024"), Asks::Unknown},
    };
    for (const auto& item : cases)
        EXPECT_EQ(FirstPacket::Read(item.bytes), item.asks) << item.what;
}

TEST(FirstPacketTest, APacketCutBeforeItsNameIsIncomplete) {
    const QByteArray whole = Connect("service_mgr");
    // Up to the name's length, and within the name of the service's length.
    for (int size = 0; size < 20 + 11; ++size)
        EXPECT_EQ(FirstPacket::Read(whole.left(size)), Asks::Incomplete) << size;
    EXPECT_EQ(FirstPacket::Read(whole.left(31)), Asks::ServiceManager);
    // A name of another length is a database's as soon as its length is read.
    EXPECT_EQ(FirstPacket::Read(Connect("/d/site2.fdb").left(20)), Asks::Database);
    EXPECT_EQ(FirstPacket::Read(Connect("").left(20)), Asks::ServiceManager);
    EXPECT_EQ(FirstPacket::Read(Connect("").left(19)), Asks::Incomplete);
    EXPECT_GE(FirstPacket::PeekSize, 20 + 12);
}

} // namespace
} // namespace tess
