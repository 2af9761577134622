#pragma once

namespace tess {

// Raises the process's soft limit of open files to its hard limit. A listening program calls
// it at start: the usual soft limit (1024) is what a few hundred idle connections and the
// database client's files exhaust, while the hard limit is what the installation allows.
// False when the limits cannot be read or set; the program then runs with what it has.
bool RaiseOpenFileLimit();

// The soft limit of open files now, -1 when unknown.
long OpenFileSoftLimit();

} // namespace tess
