/*
 * Builds a throwaway site database in a temporary folder, fills it with rows and ties it to a
 * logged-in session that windows can be given. Create must run first: it makes and opens the
 * database, inserts everything in one transaction, then sets the operator and points the access
 * context at this object's own members. The object must therefore outlive whatever uses the
 * context. Nothing drops the database on destruction, so the caller ends with Drop.
 */
#pragma once

// A site of 640 input/output modules (10 controllers x 4 buses x 16 addresses) with their 5120
// outputs, every one labelled, and operator 1's session, for the benchmarks of the windows that
// show every output.

#include "common/platform/MessageSink.h"
#include "workstation/access/AccessContext.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace tess::bench {

constexpr const char* User = "SYSDBA";
constexpr const char* Password = "masterkey";

// Answers 1 to both calls without opening anything: the session needs an opener, while Create
// opens the real site itself.
class OpenSites : public tess::SiteOpener {
public:
    int OpenSite(const QString&) override { return 1; }
    int CloseSite() override { return 1; }
};

// The site with its 640 modules and their outputs, and operator 1's session.
struct OutputModuleSite {
    QTemporaryDir dir{QDir::tempPath() + "/tessaline-bench-outputs-XXXXXX"};
    tess::SiteConnectionSettings settings{dir.path() + '/', User, Password, 0};
    tess::TdmSite site{[this] { return settings; }, tess::SiteSchemaSettings::Defaults()};
    tess::RecordingMessageSink messages;
    tess::TdmApplication application{messages};
    OpenSites sites;
    tess::Session session{application, sites};
    tess::AccessContext context;
    QString fileName;

    bool Create() {
        site.SetOperatorProvider([] {
            return tess::SiteOperator{tess::SiteOperator::Administrator, -1};
        });
        // The order matters: the first call supplies the file name that OpenSite and Drop use
        // later.
        if (!site.CreateSiteDatabase(fileName) ||
            site.InsertSiteRecord(QStringLiteral("Banc"), QDateTime::currentDateTime()) != 1 ||
            site.OpenSite(fileName) != 1)
            return false;
        QSqlDatabase& db = site.ConnexionSite();
        // One transaction covers all 5760 inserts, so they do not each pay for a commit.
        db.transaction();
        QSqlQuery modules(db);
        modules.prepare("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (?, ?, ?)");
        QSqlQuery outputs(db);
        outputs.prepare(
            "INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, REF, LIBELLE) VALUES (?, ?, '2', ?)");
        for (int c = 1; c <= 10; ++c)
            for (int b = 1; b <= 4; ++b)
                for (int a = 0; a < 16; ++a) {
                    modules.addBindValue(c);
                    modules.addBindValue(b);
                    modules.addBindValue(a);
                    if (!modules.exec())
                        return false;
                    // The module insert passes no id, so outputs refer to their module by this
                    // number, 0 to 639 in loop order. Controller 1, bus 2, address 1 gives 17,
                    // whose outputs are 137 to 144.
                    const int module = 64 * (c - 1) + 16 * (b - 1) + a;
                    for (int o = 1; o <= 8; ++o) {
                        outputs.addBindValue(8 * module + o);
                        outputs.addBindValue(module);
                        outputs.addBindValue(QStringLiteral("Sortie %1").arg(8 * module + o));
                        if (!outputs.exec())
                            return false;
                    }
                }
        if (!db.commit())
            return false;
        session.OperatorRecord().Id = 1;
        // -1 sets every bit of the mask.
        session.OperatorRecord().SectorMask = -1;
        context.site = &site;
        context.application = &application;
        context.messages = &messages;
        return true;
    }

    void Drop() {
        site.CloseSite();
        int connected = 0;
        site.DropSiteDatabase(fileName, connected);
    }
};

} // namespace tess::bench
