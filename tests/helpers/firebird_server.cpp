// A Firebird server of the test's own (tests/support/FirebirdServerProcess) for the shell tests:
// prints its "host/port" and SYSDBA's password on two lines, then serves until its standard input
// closes, and stops with it. The password goes to the reader of the pipe only, never to a
// command line.
// Usage: firebird_server
#include "tests/support/FirebirdServerProcess.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tess::test::FirebirdServerProcess server;
    if (!server.Start()) {
        std::fprintf(stderr, "firebird_server: %s\n", qPrintable(server.Error()));
        return 1;
    }
    std::printf("127.0.0.1/%u\n%s\n", static_cast<unsigned>(server.Port()),
                server.Password().toLatin1().constData());
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    server.Stop();
    return 0;
}
