#pragma once

#include "common/platform/ExceptionChain.h"

#include <QString>

namespace tess {

// A parameter record that could not be built or stored: a database error, an empty letter
// column, an answer too short for its table. It carries the `lstInfos` index of the table's
// message, so that the transfer stops with the text the operator knows for that table.
class TRecordError : public TessalineError {
public:
    TRecordError(int infoIndex, const QString& detail);

    // `lstInfos` index of the table's message; 0 when the caller gives its own.
    int InfoIndex() const { return infoIndex_; }
    // What went wrong, for the log; never holds a key text or a code.
    const QString& Detail() const { return detail_; }
    // The table's message in the process language.
    QString InfoText() const;

    // Inside a catch block: a TRecordError passes unchanged, any other exception becomes a
    // TRecordError of the given table with the caught message as detail.
    [[noreturn]] static void Rethrow(int infoIndex);

private:
    int infoIndex_;
    QString detail_;
};

} // namespace tess
