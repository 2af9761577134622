#pragma once

#include <QString>

namespace tess {

// The event text of one journal entry: the action's format text with the entry's parameters
// ("a;b;c") put into its "%s" placeholders, in order. An entry without parameters fills one
// placeholder with a blank. A format it cannot fill (too few parameters, a placeholder of
// another type) comes back unchanged, so the operator still sees what the entry was about.
// Extra parameters are ignored. Placeholders follow the workstation's format syntax:
// "%[index:][-][width][.precision]s" and "%%" for a percent sign.
QString FormatJournalAction(const QString& format, const QString& parameters);

} // namespace tess
