/*
 * Packs column values into a fixed-length byte buffer and unpacks them again. The length is set at
 * construction, and the Put methods and their reading counterparts pass through Check before they
 * touch a byte, so a bad offset throws with the body unchanged. Text and letter columns share
 * ToLatin1, which turns NULL into an empty array.
 */
#include "common/records/TRecordBody.h"

#include <stdexcept>

namespace tess {

TRecordBody::TRecordBody(int length, char fill) : bytes_(length, fill) {}

TRecordBody::TRecordBody(const QByteArray& bytes, int length) {
    if (length < 0 || bytes.size() < length)
        throw std::out_of_range("record body shorter than its table");
    bytes_ = bytes.left(length);
}

void TRecordBody::Check(int offset, int width) const {
    // The end may equal the size: in a 60-byte body, offset 56 with width 4 passes and offset 57
    // throws.
    if (offset < 0 || width < 0 || offset + width > bytes_.size())
        throw std::out_of_range("field outside the record body");
}

void TRecordBody::PutByte(int offset, const QVariant& value) {
    PutByte(offset, value.isNull() ? 0 : static_cast<int>(value.toLongLong()));
}

void TRecordBody::PutByte(int offset, int value) {
    Check(offset, 1);
    // Higher bits are dropped without an error: 300 is stored as 44, and -1 as 255.
    bytes_[offset] = static_cast<char>(value & 0xFF);
}

int TRecordBody::Byte(int offset) const {
    Check(offset, 1);
    // Where char is signed, a stored 0xFF would come back as -1 without this cast.
    return static_cast<unsigned char>(bytes_[offset]);
}

void TRecordBody::PutSectorMask(int offset, const QVariant& value) {
    Check(offset, 4);
    const auto mask = static_cast<std::uint32_t>(value.isNull() ? 0 : value.toLongLong());
    for (int i = 0; i < 4; ++i)
        bytes_[offset + i] = static_cast<char>((mask >> (8 * (3 - i))) & 0xFF);
}

std::int32_t TRecordBody::SectorMask(int offset) const {
    Check(offset, 4);
    std::uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask = (mask << 8) | static_cast<unsigned char>(bytes_[offset + i]);
    return static_cast<std::int32_t>(mask);
}

void TRecordBody::PutText(int offset, int width, const QVariant& value) {
    Check(offset, width);
    // One byte is kept for the NUL, so a slot of 10 holds at most 9 characters and longer text is
    // cut silently.
    const QByteArray text = ToLatin1(value).left(width - 1);
    for (int i = 0; i < width; ++i)
        bytes_[offset + i] = i < text.size() ? text[i] : '\0';
}

QString TRecordBody::Text(int offset, int width) const {
    Check(offset, width);
    const QByteArray slot = bytes_.mid(offset, width);
    const auto end = slot.indexOf('\0');
    return QString::fromLatin1(end < 0 ? slot : slot.left(end));
}

char TRecordBody::FirstLetter(const QVariant& value) {
    const QByteArray text = ToLatin1(value);
    // The trim serves only this test; the character returned comes from the untrimmed text.
    if (value.isNull() || text.trimmed().isEmpty())
        throw std::out_of_range("empty letter column");
    return text[0];
}

void TRecordBody::PutLetter(int offset, const QVariant& value) {
    Check(offset, 1);
    bytes_[offset] = FirstLetter(value);
}

QString TRecordBody::Letter(int offset) const {
    Check(offset, 1);
    return QString(QChar(static_cast<unsigned char>(bytes_[offset])));
}

QByteArray TRecordBody::ToLatin1(const QVariant& value) {
    if (value.isNull())
        return {};
    return value.toString().toLatin1();
}

} // namespace tess
