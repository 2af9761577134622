#pragma once

#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/QStringPrinter.h"
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteOperator.h"
#include "workstation/sitedb/TdmSite.h"

#include <gtest/gtest.h>
#include <memory>

namespace tess::test {

// A fresh site database (French default rows) opened by a `TdmSite` the way the workstation
// opens it, with the session operator and the language the test sets at any time: both are
// read by the module at every call. Checks go through `Db()`, a connection of its own.
class OpenSiteFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TdmSite& Site() { return *site_; }
    TempSiteDatabase& Db() { return db_; }
    // Another module opened now on the same database, with the same settings and no session
    // operator (as a workstation that has not logged in); null when it could not open.
    std::unique_ptr<TdmSite> SecondSite();

    // Operator 1 with every sector unless a test says otherwise.
    void SetOperator(qint32 id, qint32 sectorMask) { operator_ = {id, sectorMask}; }
    // 0 French, 1000 Spanish ("ESP").
    void SetLanguageOffset(int offset) { settings_.languageOffset = offset; }

    // Runs a statement on the check connection; fails the test when it is refused.
    void Exec(const QString& sql, const QVariantList& values = {});
    QVariant Scalar(const QString& sql, const QVariantList& values = {});
    int Count(const QString& table);

private:
    TempSiteDatabase db_;
    SiteConnectionSettings settings_;
    SiteOperator operator_{SiteOperator::Administrator, -1};
    std::unique_ptr<TdmSite> site_;
};

} // namespace tess::test
