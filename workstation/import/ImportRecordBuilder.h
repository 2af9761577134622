#pragma once

#include "workstation/import/InfosImportUtilisateur.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace tess {

// Turns the text of an import file into import records: one record per line from the start
// line on, the fields of its associated columns filled, the default identifier type and status
// applied, lines without any text dropped. The wizard's record build runs it over the whole
// file; it knows no window.
class ImportRecordBuilder {
public:
    // The progress is reported at every line whose index (from 0, over the whole text) is a
    // multiple of this.
    static constexpr int ProgressLines = 200;

    struct Options {
        // Index (from 0) of the first line that gives a record.
        int startLine = 0;
        // The separator of the file page; none when "Autre:" was left empty.
        std::optional<QChar> separator;
        // File column (from 0) -> the record field it fills; other columns are dropped.
        QMap<int, InfosImportUtilisateur::Champs> fields;
        // Item index of the default type (of `ImportableTypeTexts`) and status (of
        // `StatusTexts`), or -1 when its box is not checked.
        int defaultType = -1;
        int defaultStatus = -1;
    };

    // Called with the line index and the number of records made so far.
    using Progress = std::function<void(int line, qsizetype records)>;

    // Appends the records of `text` to `records` (it only appends). False, with the records of
    // the lines before it appended, when a line holds text to cut and there is no separator.
    static bool Build(const QString& text, const Options& options,
                      QList<InfosImportUtilisateur>& records, const Progress& progress);
};

} // namespace tess
