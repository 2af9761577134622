/*
 * Judges the wizard's file path by existence first and then, for the CSV type only, by its
 * extension, giving a status for the failure.
 */
#include "workstation/import/ImportFileCheck.h"

#include <QFileInfo>

namespace tess {

ImportFileCheck ImportFileCheck::Of(const QString& path, int fileType) {
    ImportFileCheck check;
    check.valid = !path.isEmpty() && QFileInfo::exists(path);
    if (!check.valid) {
        check.status = Missing;
    } else if (fileType == CsvType) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        check.valid = (dot < 0 ? path : path.mid(dot + 1)) == QLatin1String("csv");
        if (!check.valid)
            check.status = WrongExtension;
    }
    // An empty path has already failed as `Missing`; the more precise status replaces that.
    if (path.isEmpty())
        check.status = EmptyPath;
    return check;
}

} // namespace tess
