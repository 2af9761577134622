// What the named operations of the site database module share on `TdmSite` itself.
#include "common/texts/MessageTable.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

SiteOperator TdmSite::SessionOperator() const {
    return operatorProvider_ ? operatorProvider_() : SiteOperator();
}

int TdmSite::OperationLanguageOffset() const {
    // The settings carry the offset of the application's language code ("ESP" gives 1000).
    return Settings().languageOffset == 1000 ? 1000 : 0;
}

QString TdmSite::DefaultText(int index) const {
    return MessageTable::Textes(index, OperationLanguageOffset());
}

int TdmSite::RunCreation(const QString& procedure, qint32 highest, const QString& label,
                         qint32 noneFree, qint32& id, const std::function<int(qint32)>& alongside) {
    return SiteOperationSupport::RunCreationProcedure(connexionSite_, procedure, highest, label,
                                                      noneFree, id, alongside);
}

} // namespace tess
