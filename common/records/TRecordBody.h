#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tess {

// A parameter record body of fixed length with the packing rules every record shares: one-byte
// numbers, 32-bit sector masks, NUL-terminated ISO 8859-1 texts in fixed slots and one-letter
// columns. Every access is checked against the body's length and throws std::out_of_range
// instead of touching a byte outside it, so neither a wrong offset nor a short answer can
// spill into the next field or past the record.
class TRecordBody {
public:
    // A body of `length` bytes, all `fill`.
    explicit TRecordBody(int length, char fill = '\0');
    // The first `length` bytes of `bytes`; throws std::out_of_range when fewer are given.
    TRecordBody(const QByteArray& bytes, int length);

    int Length() const { return static_cast<int>(bytes_.size()); }
    const QByteArray& Bytes() const { return bytes_; }
    QByteArray& Data() { return bytes_; }

    // Low 8 bits of an integer column; NULL gives 0.
    void PutByte(int offset, const QVariant& value);
    void PutByte(int offset, int value);
    // The byte as an unsigned value 0 to 255.
    int Byte(int offset) const;

    // The low 32 bits of a sector mask, most significant byte first (-1 gives FF FF FF FF).
    void PutSectorMask(int offset, const QVariant& value);
    // The four bytes as a signed 32-bit value, so FF FF FF FF reads back as -1.
    std::int32_t SectorMask(int offset) const;

    // The text in a slot of `width` bytes: at most width - 1 characters, then a NUL; the rest
    // of the slot is cleared. NULL or empty gives the NUL alone.
    void PutText(int offset, int width, const QVariant& value);
    // The slot's text up to its first NUL, never more than `width` bytes.
    QString Text(int offset, int width) const;

    // The 8-bit code of the column's first character. The driver pads CHAR columns with
    // blanks, so trailing blanks do not count; an empty, blank or NULL column throws
    // std::out_of_range (a letter is required wherever a record carries one).
    void PutLetter(int offset, const QVariant& value);
    // The byte as a one-character text.
    QString Letter(int offset) const;

    // The first character of a column's text as the controllers read it, trailing blanks
    // aside; throws std::out_of_range when there is none.
    static char FirstLetter(const QVariant& value);

    // ISO 8859-1, the controllers' and the site database's character set.
    static QByteArray ToLatin1(const QVariant& value);

private:
    void Check(int offset, int width) const;

    QByteArray bytes_;
};

} // namespace tess
