#include "common/records/TRecordLayout.h"

namespace tess {

QStringList TRecordLayout::Columns() const {
    QStringList columns;
    for (const Field& field : fields_)
        columns << QString::fromLatin1(field.column);
    return columns;
}

void TRecordLayout::Fill(const TRecordRow& row, TRecordBody& body) const {
    for (const Field& field : fields_) {
        const QVariant value = row.value(QString::fromLatin1(field.column));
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
    for (const Field& field : fields_) {
        const QString column = QString::fromLatin1(field.column);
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
            row[column] = static_cast<qlonglong>(body.SectorMask(field.offset));
            break;
        }
    }
}

} // namespace tess
