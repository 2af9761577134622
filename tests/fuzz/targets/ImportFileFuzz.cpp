// A user import file: its bytes decoded, cut into lines and fields with the separator the
// first byte chooses, each column taken as the field the second byte's rotation gives, and
// every record validated as the wizard's preview does.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportFileText.h"
#include "workstation/import/ImportRecordBuilder.h"
#include "workstation/import/InfosImportUtilisateur.h"

namespace tess::fuzz {

int ImportFile(const std::uint8_t* data, std::size_t size) {
    static const QChar separators[] = {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t'),
                                       QLatin1Char('|'), QLatin1Char(' ')};
    FuzzInput input(data, size);
    const int choice = input.Take();
    const int rotation = input.Take();
    const int start = input.Take() % 4;
    ImportRecordBuilder::Options options;
    options.startLine = start;
    if (choice < 250)
        options.separator = separators[choice % std::size(separators)];
    for (int column = 0; column < InfosImportUtilisateur::FieldCount; ++column)
        options.fields.insert(column,
                              InfosImportUtilisateur::Champs((column + rotation) %
                                                             InfosImportUtilisateur::FieldCount));
    options.defaultType = choice % 3 == 0 ? -1 : choice % 7;
    options.defaultStatus = rotation % 3 == 0 ? -1 : rotation % 5;

    const QString text = ImportFileText::Decode(input.Rest());
    QList<InfosImportUtilisateur> records;
    if (!ImportRecordBuilder::Build(text, options, records, {}))
        return 0;
    IdentifierNumberSet numbers;
    for (InfosImportUtilisateur& record : records)
        record.Validate(numbers);
    return 0;
}

} // namespace tess::fuzz
