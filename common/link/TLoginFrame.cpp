/*
 * Lays out the controller login frame at fixed offsets and reads its text slots back. Build starts
 * from a buffer filled with NULs, so PutSlot copies only the text and the bytes it leaves are
 * already its terminator.
 */
#include "common/link/TLoginFrame.h"

#include "common/link/TControllerRecordHeader.h"

#include <cstring>

namespace tess {

namespace {

// With a slot of 7 at offset 6, a ten-character text keeps 6 characters in bytes 6 to 11, and byte
// 12 stays NUL.
void PutSlot(QByteArray& frame, int offset, int slotSize, const QString& text) {
    // Controllers read 8-bit ISO 8859-1 text.
    const QByteArray bytes = text.toLatin1().left(slotSize - 1);
    std::memcpy(frame.data() + offset, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

QByteArray TLoginFrame::Build(const TControllerIdentity& identity, int controllerNumber,
                              TLoginMode mode, TLoginVariant variant) {
    QByteArray frame(Size, '\0');
    frame[0] = static_cast<char>(opLogin);
    frame[1] = static_cast<char>(mode);
    frame[2] = static_cast<char>(variant);
    PutSlot(frame, CodDistantOffset, CodDistantSlot, identity.COD_DISTANT);
    PutSlot(frame, CodUtilOffset, CodUtilSlot, identity.COD_UTIL);
    PutSlot(frame, ReferenceOffset, ReferenceSlot, identity.REFERENCE);
    PutSlot(frame, VersionOffset, VersionSlot, identity.VERSION_);
    // Only the low byte travels: 300 goes out as 44.
    frame[ControllerNumberOffset] = static_cast<char>(controllerNumber & 0xFF);
    return frame;
}

QByteArray TLoginFrame::SlotText(const QByteArray& frame, int offset, int slotSize) {
    QByteArray slot = frame.mid(offset, slotSize - 1);
    const int nul = slot.indexOf('\0');
    return nul < 0 ? slot : slot.left(nul);
}

} // namespace tess
