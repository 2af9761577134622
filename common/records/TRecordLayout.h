#pragma once

#include "common/records/TRecordBody.h"
#include "common/records/TRecordRow.h"

#include <QStringList>
#include <initializer_list>
#include <vector>

namespace tess {

// The byte layout of the plain fields of a record body: where each column travels and how it
// is packed. A record class lists its fields once; the same list builds the body from a row
// and reads a received body back into the columns to store, so the two directions cannot
// drift apart. Fields that a record packs in its own way (the keypad nibbles, the clock's
// dates, constants) are left to the record class.
class TRecordLayout {
public:
    enum class Kind {
        Text,       // NUL-terminated text in a slot of `width` bytes
        Letter,     // first character of the column, stored back as a one-character text
        Byte,       // low 8 bits, stored back as 0 to 255
        SectorMask, // 4 bytes big-endian, stored back as a signed 32-bit value
    };

    struct Field {
        int offset;
        int width;
        const char* column;
        Kind kind;
    };

    TRecordLayout(std::initializer_list<Field> fields);

    const std::vector<Field>& Fields() const { return fields_; }
    // The column names in field order, for the statements that store them.
    QStringList Columns() const;

    // Puts every field of the row into the body; throws std::out_of_range for an empty letter.
    void Fill(const TRecordRow& row, TRecordBody& body) const;
    // Sets, in `row`, every column of the layout from the body.
    void Read(const TRecordBody& body, TRecordRow& row) const;

    static Field TextField(int offset, int width, const char* column) {
        return {offset, width, column, Kind::Text};
    }
    static Field LetterField(int offset, const char* column) {
        return {offset, 1, column, Kind::Letter};
    }
    static Field ByteField(int offset, const char* column) {
        return {offset, 1, column, Kind::Byte};
    }
    static Field SectorMaskField(int offset, const char* column) {
        return {offset, 4, column, Kind::SectorMask};
    }

private:
    std::vector<Field> fields_;
    // The column names in field order, made once: every record packed or read looks them up.
    QStringList columns_;
};

} // namespace tess
