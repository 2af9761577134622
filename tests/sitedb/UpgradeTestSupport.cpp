/*
 * Opens site files through a short-lived `TdmSite` and creates users through the stored procedure,
 * reporting database failures to the running test as non-fatal expectations.
 */
#include "tests/sitedb/UpgradeTestSupport.h"

#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tess::test {

int UpgradeTestSupport::OpenThroughModule(const QString& location, const QString& fileName,
                                          bool* leftOpen) {
    TdmSite module(
        [location] {
            return SiteConnectionSettings{location, TempSiteDatabase::User,
                                          TempSiteDatabase::Password, 0};
        },
        SiteSchemaSettings::Defaults());
    const int result = module.OpenSite(fileName);
    // Read while `module` still exists, since its connection cannot be asked about after the
    // return.
    if (leftOpen)
        *leftOpen = module.IsSiteOpen() || module.IBDatabase1().isOpen();
    return result;
}

int UpgradeTestSupport::CreateUser(QSqlDatabase& db) {
    EXPECT_TRUE(db.transaction());
    const int number = CallUserCreation(db);
    EXPECT_TRUE(db.commit());
    return number;
}

int UpgradeTestSupport::CallUserCreation(QSqlDatabase& db) {
    QSqlQuery call(db);
    int number = -1;
    // The procedure's output arrives as a row, so `next()` must succeed before the value is read.
    // A call that runs but gives no row also ends as -1, with no database message to show.
    if (call.exec("EXECUTE PROCEDURE SP_CREE_UTILISATEUR(10000, 'Util ')") && call.next())
        number = call.value(0).toInt();
    EXPECT_NE(number, -1) << call.lastError().text().toStdString();
    return number;
}

} // namespace tess::test
