/*
 * Walks one field list in both directions, from row to body and from body to row. The constructor
 * derives the column names from that list, so names and fields share an index, which Fill and Read
 * rely on. Neither clears its target first: bytes and columns outside the layout keep what they
 * held.
 */
#include "common/records/TRecordLayout.h"

namespace tess {

TRecordLayout::TRecordLayout(std::initializer_list<Field> fields) : fields_(fields) {
    for (const Field& field : fields_)
        columns_ << QString::fromLatin1(field.column);
}

QStringList TRecordLayout::Columns() const {
    return columns_;
}

void TRecordLayout::Fill(const TRecordRow& row, TRecordBody& body) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        // A column missing from the row gives a null value here: texts become empty, bytes and
        // masks 0, while a letter throws and leaves the earlier fields already written.
        const QVariant value = row.value(columns_[static_cast<qsizetype>(i)]);
        switch (field.kind) {
        case Kind::Text:
            body.PutText(field.offset, field.width, value);
            break;
        case Kind::Letter:
            body.PutLetter(field.offset, value);
            break;
        case Kind::Byte:
            body.PutByte(field.offset, value);
            break;
        case Kind::SectorMask:
            body.PutSectorMask(field.offset, value);
            break;
        }
    }
}

void TRecordLayout::Read(const TRecordBody& body, TRecordRow& row) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        const QString& column = columns_[static_cast<qsizetype>(i)];
        switch (field.kind) {
        case Kind::Text:
            row[column] = body.Text(field.offset, field.width);
            break;
        case Kind::Letter:
            row[column] = body.Letter(field.offset);
            break;
        case Kind::Byte:
            row[column] = body.Byte(field.offset);
            break;
        case Kind::SectorMask:
            // Widened from the signed value, so FF FF FF FF is stored as -1 and not 4294967295.
            row[column] = static_cast<qlonglong>(body.SectorMask(field.offset));
            break;
        }
    }
}

} // namespace tess
