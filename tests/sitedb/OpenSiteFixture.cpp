/*
 * Gives each test a new temporary site database, opened through the module under test, and lets it
 * check the result over a separate connection. SetUp must create the database first, because the
 * settings take their location from it.
 */
#include "tests/sitedb/OpenSiteFixture.h"

#include "workstation/sitedb/SiteSchemaSettings.h"

namespace tess::test {

void OpenSiteFixture::SetUp() {
    ASSERT_TRUE(db_.Create(0)) << db_.LastError().toStdString();
    settings_ = {db_.Location(), TempSiteDatabase::User, TempSiteDatabase::Password, 0};
    site_ = std::make_unique<TdmSite>([this] { return settings_; }, SiteSchemaSettings::Defaults());
    site_->SetOperatorProvider([this] { return operator_; });
    ASSERT_EQ(site_->OpenSite(db_.FileName()), 1);
}

std::unique_ptr<TdmSite> OpenSiteFixture::SecondSite() {
    // Captures a copy of the settings, so a later SetLanguageOffset does not reach this module.
    auto site = std::make_unique<TdmSite>([settings = settings_] { return settings; },
                                          SiteSchemaSettings::Defaults());
    if (site->OpenSite(db_.FileName()) != 1)
        return nullptr;
    return site;
}

void OpenSiteFixture::TearDown() {
    // Destroys the module while the temporary database still exists.
    site_.reset();
}

void OpenSiteFixture::Exec(const QString& sql, const QVariantList& values) {
    ASSERT_TRUE(db_.Exec(sql, values))
        << sql.toStdString() << ": " << db_.LastError().toStdString();
}

QVariant OpenSiteFixture::Scalar(const QString& sql, const QVariantList& values) {
    return db_.Scalar(sql, values);
}

int OpenSiteFixture::Count(const QString& table) {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

} // namespace tess::test
