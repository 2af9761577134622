/*
 * Keeps the site's identifier numbers in memory and answers lookups from them. `Load` must succeed
 * first; numbers go through `ComparedText` both when stored and when looked up, so "12 " finds
 * "12".
 */
#include "workstation/import/IdentifierNumberSet.h"

#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

bool IdentifierNumberSet::Load(TdmSite& site) {
    numbers_.clear();
    QSet<QString> read;
    const int code = SiteOperationSupport::Select(
        site.querySite(), QStringLiteral("SELECT BDG_NUMERO FROM T_BADGES_BDG"), {},
        [&read](const QSqlQuery& row) {
            read.insert(ComparedText(row.value(0).toString()));
            return true;
        });
    // A failed read leaves the set empty, and `Exists` then returns false without writing
    // `exists`.
    loaded_ = SiteOperationSupport::IsSuccess(code);
    if (loaded_)
        numbers_ = std::move(read);
    return loaded_;
}

void IdentifierNumberSet::Add(const QString& number) {
    numbers_.insert(ComparedText(number));
}

bool IdentifierNumberSet::Exists(const QString& number, bool& exists) {
    if (!loaded_)
        return false;
    exists = numbers_.contains(ComparedText(number));
    return true;
}

} // namespace tess
