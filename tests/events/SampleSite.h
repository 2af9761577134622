#pragma once

// What the site archive tests share, on the embedded engine and on a server: the import warning
// answered by the test, and a site database with rows in several tables.

#include "workstation/core/SiteDialogs.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/EquipmentNumber.h"
#include "workstation/sitedb/TdmSite.h"

#include <QDateTime>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tess::test {

// Only the import warning matters; it answers what the test chose and counts the questions.
class ImportWarningDialogs : public SiteDialogs {
public:
    ImportWarningChoice choice = ImportWarningChoice::Cancelled;
    int warnings = 0;
    SiteWizardResult RunSiteWizard(QWidget*, SiteChoice&) override {
        return SiteWizardResult::Cancelled;
    }
    SiteDialogResult EditSiteRecord(QWidget*, Session*, SiteChoice&) override {
        return SiteDialogResult::Cancelled;
    }
    SiteDialogResult SelectSite(QWidget*, SiteChoice&) override {
        return SiteDialogResult::Cancelled;
    }
    ImportWarningChoice ShowImportWarning(QWidget*) override {
        ++warnings;
        return choice;
    }
};

// A site database with a sector, controller 1, identifier "12345678" and an identification row,
// its SITES row in both databases with the same creation time (to the second, given back in
// `creation`); the module is left without an open site. The database file's name.
inline QString MakeSampleSite(TdmApplication& application, TdmSite& site, const QString& name,
                              QDateTime& creation) {
    QString file;
    EXPECT_TRUE(site.CreateSiteDatabase(file));
    creation = QDateTime::currentDateTime();
    creation.setTime(
        QTime(creation.time().hour(), creation.time().minute(), creation.time().second()));
    EXPECT_EQ(site.InsertSiteRecord(name, creation), 1);
    site.ConnexionSite().commit();
    site.CloseSite();
    EXPECT_EQ(site.OpenSite(file), 1);
    qint32 sector = 0;
    EXPECT_EQ(site.CreateSector(sector), 0);
    EXPECT_EQ(site.AddController(ControllerNumber(1), "6150"), 0);
    EXPECT_TRUE(site.InsertIdentifier("12345678", 1, -1));
    {
        QSqlQuery query(site.ConnexionSite());
        EXPECT_TRUE(
            query.exec("insert into IDENTIFICATION (NUM_CENT, COD_UTIL) values (1, '0420')"));
    }
    site.ConnexionSite().commit();
    site.CloseSite();
    QDateTime stamp = creation;
    EXPECT_TRUE(application.AddSite(name, file, stamp));
    return file;
}

} // namespace tess::test
