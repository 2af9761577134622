#pragma once

#include <QString>

namespace tess {

// The import wizard's check of the file path, before any page change.
struct ImportFileCheck {
    // Verdicts (`FileStatus`): 0 valid, 1 empty path, 2 wrong extension, 3 missing file.
    enum Status { Valid = 0, EmptyPath = 1, WrongExtension = 2, Missing = 3 };
    // The separated-text type, item 0 of the type box.
    static constexpr int CsvType = 0;

    bool valid = false;
    Status status = Valid;

    // The path must exist (a folder counts); for the ".csv" type the text after its last "."
    // (the whole path when there is none) must be "csv" exactly, capitals failing. Any other
    // type (1 none chosen, -1 typed text) checks existence only.
    static ImportFileCheck Of(const QString& path, int fileType);
};

} // namespace tess
