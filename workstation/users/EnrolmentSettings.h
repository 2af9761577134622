#pragma once

#include <QString>
#include <optional>

namespace tess {

// The per-user settings of the enrolment dialogs: integers (booleans 0 or 1) under their keys
// of the user root. A value that is missing or not an integer reads as none, leaving the
// control as the dialog's constructor set it; a value that cannot be written is skipped and
// the next is still written.
class EnrolmentSettings {
public:
    // The bulk dialog's keys, spelt as the installed workstations wrote them.
    static const QString BulkPanelsKey;
    static const QString BulkPagesKey;
    // The one-identifier dialog's keys.
    static const QString SinglePanelsKey;
    static const QString SinglePagesKey;

    static std::optional<int> Read(const QString& key, const QString& name);
    static void Write(const QString& key, const QString& name, int value);
};

} // namespace tess
