// ServiceTessaline: the centralisation service, run in the foreground by systemd (Type=simple).
#include "centralisation/TService_Tessaline.h"
#include "common/firebird/FirebirdEnvironment.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tess::FirebirdEnvironment::Prepare();

    tess::TService_Tessaline service;
    if (!service.CommandPort().IsListening()) {
        std::fprintf(stderr, "ServiceTessaline: command port: %s\n",
                     qPrintable(service.CommandPort().ErrorString()));
        return 1;
    }
    service.ServiceStart();
    return service.ServiceExecute();
}
