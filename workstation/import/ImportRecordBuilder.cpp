#include "workstation/import/ImportRecordBuilder.h"

#include "workstation/import/ImportFileText.h"

namespace tess {

bool ImportRecordBuilder::Build(const QString& text, const Options& options,
                                QList<InfosImportUtilisateur>& records, const Progress& progress) {
    // The mapping page cut the shown line the same way, so its columns are these.
    const QStringList lines = ImportFileText::Lines(text);
    for (int i = 0; i < lines.size(); ++i) {
        if (i < options.startLine)
            continue;
        const QString& line = lines.at(i);
        // An empty line gives no field, so it needs no separator.
        if (!line.isEmpty() && !options.separator)
            return false;
        InfosImportUtilisateur record;
        record.Line = i + 1;
        const QStringList fields =
            line.isEmpty() ? QStringList() : ImportFileText::Fields(line, *options.separator);
        for (int c = 0; c < fields.size(); ++c) {
            const auto field = options.fields.constFind(c);
            if (field == options.fields.cend())
                continue;
            // Quotes never group: a separator between them has cut the field already, and
            // every quote left is dropped.
            QString value = fields.at(c);
            value.remove(QLatin1Char('"'));
            record.SetFieldValue(field.value(), value);
        }
        // The export's own lines read back: its empty identifier slots are no identifiers.
        record.ClearExportedEmptySlots();
        if (!record.IsEmpty()) {
            if (options.defaultType >= 0)
                record.ApplyDefaultBadgeType(options.defaultType);
            if (options.defaultStatus >= 0)
                record.ApplyDefaultBadgeStatus(options.defaultStatus);
            records.append(record);
        }
        if (i % ProgressLines == 0 && progress)
            progress(i, records.size());
    }
    return true;
}

} // namespace tess
