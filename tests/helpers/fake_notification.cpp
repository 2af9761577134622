// Registers under the notification window title, writes "ready" on its output, then waits to be
// ended. With the argument "stubborn" it ignores the polite stop (SIGTERM).
#include "common/platform/TitledWindowRegistry.h"

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "stubborn")
        std::signal(SIGTERM, SIG_IGN);
    tess::TitledWindowRegistry::Register(QStringLiteral("Tessaline serveur centralisation"));
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i) // gives up by itself after a minute
        QThread::msleep(100);
    return 0;
}
