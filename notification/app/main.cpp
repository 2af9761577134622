// NotificationTessaline: starts and ends at once until its own part of the system is built. Its
// termination signals are in place for when it runs an event loop: SIGTERM, SIGINT and SIGHUP
// then end that loop as its ordinary close does.
#include "common/platform/TerminationSignals.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tess::TerminationSignals termination;
    QObject::connect(&termination, &tess::TerminationSignals::Requested, &app,
                     [] { QCoreApplication::exit(0); });
    return 0;
}
