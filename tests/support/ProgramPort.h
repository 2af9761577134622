#pragma once

#include <QtGlobal>

namespace tess::test {

// A port for a program that a test starts and that listens on it (on every address or on the
// loopback one): free when chosen, and outside the kernel's range of ephemeral ports, from which
// the many client sockets of the tests running beside it take theirs. A port the system chose
// for a probe lies in that range, and a flood beside the test can take it as a client's end
// before the program binds it.
quint16 ProgramPort();

} // namespace tess::test
