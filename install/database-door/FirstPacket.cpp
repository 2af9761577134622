/*
 * Sorts a connection's opening bytes by testing its words in order, each read behind a size check;
 * it keeps no state, so after `Incomplete` the same bytes can be passed again with more.
 */
#include "install/database-door/FirstPacket.h"

#include <QByteArray>

namespace tess {

namespace {

constexpr quint32 OpConnect = 1;
constexpr quint32 OpAttach = 19;
constexpr quint32 OpCreate = 20;
constexpr quint32 OpServiceAttach = 82;
// The operation, the operation prepared, the version, the architecture, the name's length.
constexpr int NameAt = 5 * 4;
constexpr char ServiceName[] = "service_mgr";

quint32 Word(QByteArrayView bytes, int at) {
    quint32 word = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended over the higher bits; bytes
    // 00 00 00 13 (hex) give 19.
    for (int i = 0; i < 4; ++i)
        word = (word << 8) | static_cast<quint8>(bytes[at + i]);
    return word;
}

} // namespace

FirstPacket::Asks FirstPacket::Read(QByteArrayView bytes) {
    if (bytes.size() < 4)
        return Asks::Incomplete;
    if (Word(bytes, 0) != OpConnect)
        return Asks::Unknown;
    if (bytes.size() < NameAt)
        return Asks::Incomplete;
    const quint32 prepared = Word(bytes, 4);
    if (prepared == OpServiceAttach)
        return Asks::ServiceManager;
    if (prepared != OpAttach && prepared != OpCreate)
        return Asks::Unknown;
    const quint32 length = Word(bytes, NameAt - 4);
    if (length == 0)
        return Asks::ServiceManager;
    // A longer name is a database's, read or not.
    if (length != sizeof ServiceName - 1)
        return Asks::Database;
    // The length can only be 11 here, so 31 bytes settle the answer, within `PeekSize`, whatever
    // length the client claimed.
    if (bytes.size() < NameAt + static_cast<qsizetype>(length))
        return Asks::Incomplete;
    const QByteArray name = bytes.sliced(NameAt, length).toByteArray();
    return name.compare(ServiceName, Qt::CaseInsensitive) == 0 ? Asks::ServiceManager
                                                               : Asks::Database;
}

} // namespace tess
