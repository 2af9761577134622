// A second workstation on the same computer: opens a site through the machine's database
// settings (inherited registry and data folder) as the workstation does, and writes and reads
// identifiers on the test's orders, one line each on its input:
//   write <number>   inserts an identifier, answers "wrote" or "failed"
//   find <number>    answers "found" or "missing"
//   quit
// Usage: site_writer <site database file name>. Answers "open" or "failed <reason>" first.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/MessageSink.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/ApplicationSiteSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void Answer(const QString& text) {
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        Answer(QStringLiteral("failed usage"));
        return 2;
    }
    tess::FirebirdEnvironment::Prepare();
    tess::RecordingMessageSink messages;
    tess::TdmApplication application(messages);
    tess::TdmSite site([&application] { return tess::ApplicationSiteSettings(application); },
                       tess::SiteSchemaSettings::Defaults());
    if (site.OpenSite(QString::fromLocal8Bit(argv[1])) != 1) {
        Answer(QStringLiteral("failed open"));
        return 1;
    }
    Answer(QStringLiteral("open"));
    constexpr qint32 Badge = 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line).trimmed();
        const QString number = command.section(QLatin1Char(' '), 1);
        if (command.startsWith(QLatin1String("write "))) {
            Answer(site.InsertIdentifier(number, Badge, -1) ? QStringLiteral("wrote")
                                                            : QStringLiteral("failed"));
        } else if (command.startsWith(QLatin1String("find "))) {
            qint32 id = 0;
            const bool ok = site.FindIdentifier(number, Badge, id);
            Answer(!ok  ? QStringLiteral("failed")
                   : id ? QStringLiteral("found")
                        : QStringLiteral("missing"));
        } else if (command == QLatin1String("quit")) {
            break;
        }
    }
    site.CloseSite();
    return 0;
}
