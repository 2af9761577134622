// The workstation's creation of a site without its screens, for the test of the service's
// installation steps: creates a site database in the data folder through the machine's
// database settings, as the site wizard does, and names it in Tessaline.ini as the workstation
// does when it opens the site. Prints the database file name.
// Usage: make_site <site name>
#include "common/CentralisationIni.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/MessageSink.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/ApplicationSiteSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_site <site name>\n");
        return 2;
    }
    tess::FirebirdEnvironment::Prepare();
    tess::RecordingMessageSink messages;
    tess::TdmApplication application(messages);
    tess::TdmSite site([&application] { return tess::ApplicationSiteSettings(application); },
                       tess::SiteSchemaSettings::Defaults());
    QString file;
    if (!site.CreateSiteDatabase(file) ||
        site.InsertSiteRecord(QString::fromLocal8Bit(argv[1]), QDateTime::currentDateTime()) != 1) {
        std::fprintf(stderr, "make_site: the site database could not be created\n");
        return 1;
    }
    site.CloseSite();
    if (!tess::WriteCentralisationIni(tess::DataFolder(), file)) {
        std::fprintf(stderr, "make_site: Tessaline.ini could not be written\n");
        return 1;
    }
    std::printf("%s\n", file.toLocal8Bit().constData());
    return 0;
}
