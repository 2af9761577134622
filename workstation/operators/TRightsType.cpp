/*
 * Maps the four rights types to their caption number and stored letter through one small table.
 * The lookups all go through RowOf and turn its null, for a value such as 0 or 5, into their own
 * "no type" answer.
 */
#include "workstation/operators/TRightsType.h"

#include "common/texts/MessageTable.h"

namespace tess {

namespace {

struct TypeRow {
    TRightsType type;
    int captionIndex;
    char letter;
};

// A new type needs a row here and an entry in RightsTypes, which keeps its own list.
constexpr TypeRow TypeRows[] = {
    {RightsTypeAdministrateur, 254, 'A'},
    {RightsTypeMaintenance, 241, 'M'},
    {RightsTypeStandard, 255, 'S'},
    {RightsTypePersonnalise, 253, 'P'},
};

const TypeRow* RowOf(qint32 type) {
    for (const TypeRow& row : TypeRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

} // namespace

const QList<TRightsType>& RightsTypes() {
    static const QList<TRightsType> types = {RightsTypeAdministrateur, RightsTypeMaintenance,
                                             RightsTypeStandard, RightsTypePersonnalise};
    return types;
}

bool IsRightsType(qint32 value) {
    return RowOf(value) != nullptr;
}

int RightsTypeCaptionIndex(qint32 type) {
    const TypeRow* row = RowOf(type);
    return row ? row->captionIndex : -1;
}

QString RightsTypeCaption(qint32 type) {
    // Type 4 finds the row with caption 253, whose text is then read from the message table.
    const TypeRow* row = RowOf(type);
    return row ? MessageTable::Textes(row->captionIndex) : QString();
}

QString RightsTypeLetter(qint32 type) {
    const TypeRow* row = RowOf(type);
    return row ? QString(QLatin1Char(row->letter)) : QString();
}

} // namespace tess
