#include "workstation/core/HomeRefreshRules.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "workstation/core/OperatorListItems.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/TdmApplication.h"

#include <exception>

namespace tess {

namespace {
// lstTextes: "SESSION", "OUVRIR UNE SESSION", "FERMER LA SESSION".
constexpr int SessionCaption = 0;
constexpr int OpenSessionCaption = 1;
constexpr int CloseSessionCaption = 2;
// String resources of the two refresh failures.
constexpr int OperatorsTileError = 131;
constexpr int SitesTileError = 132;
} // namespace

SessionTileState HomeRefreshRules::SessionTile(TdmApplication& application) {
    SessionTileState state;
    if (!application.IsConnected()) {
        state.caption = MessageTable::Textes(SessionCaption);
        return state;
    }
    state.decided = true;
    state.enabled = application.CountOperatorsWithPassword() > 0;
    if (!state.enabled)
        state.caption = MessageTable::Textes(SessionCaption);
    else
        state.caption = MessageTable::Textes(application.CurrentSession() ? CloseSessionCaption
                                                                          : OpenSessionCaption);
    return state;
}

SiteTilesState HomeRefreshRules::SiteTiles(TdmApplication& application) {
    SiteTilesState state;
    try {
        Session* session = application.CurrentSession();
        // Detached (a lock folder lost ends the session this way): no tile to offer, nothing
        // to read.
        if (!session || !application.IsConnected())
            return state;
        const qint32 rights =
            GetRightValue(application.cnxApplication(), session->OperatorRecord(), SitesKey);
        const bool siteOpen = session->GetSiteDefinition() != nullptr;
        if (siteOpen) {
            state.fermer = true;
            state.modifier = TestMask(rights, RightModify);
            state.supprimer = TestMask(rights, RightDelete);
            state.exporter = TestMask(rights, RightImportExport);
        } else {
            const qint32 sites = application.CountSites();
            state.ouvrir = sites > 0;
            // The first site can always be created, or nobody could ever start.
            state.nouveau = TestMask(rights, RightAdd) || sites == 0;
            state.importer = TestMask(rights, RightImportExport);
        }
        // A site imposed by the operator's link stays imposed for the whole session.
        state.homeSites = TestMask(rights, RightConsult) && !(siteOpen && session->HasLinkedSite());
        return state;
    } catch (...) {
        std::throw_with_nested(TessalineError(
            StringResources::Localised(SitesTileError, application.LanguageOffset())));
    }
}

OperatorTilesState HomeRefreshRules::OperatorTiles(TdmApplication& application) {
    OperatorTilesState state;
    try {
        Session* session = application.CurrentSession();
        if (!session || !application.IsConnected())
            return state;
        FicheOperateur& record = session->OperatorRecord();
        // Read again: the operator may have been edited (name, password, type) meanwhile.
        application.LoadOperator(record.Id, record);
        const qint32 rights = GetRightValue(application.cnxApplication(), record, OperatorsKey);
        state.homeOperators = TestMask(rights, RightConsult);
        const qint32 withPassword = application.CountOperatorsWithPassword();
        state.add =
            withPassword < 2 && !record.EncipheredPassword.isEmpty() && TestMask(rights, RightAdd);
        state.modify = TestMask(rights, RightModify);
        state.remove = withPassword > 0 && TestMask(rights, RightDelete);
        return state;
    } catch (...) {
        std::throw_with_nested(TessalineError(
            StringResources::Localised(OperatorsTileError, application.LanguageOffset())));
    }
}

QString HomeRefreshRules::Title(const TdmApplication& application, const QString& loginText,
                                const QString& applicationTitle) {
    const Session* session = application.CurrentSession();
    if (!session)
        return loginText;
    // The installed administrator's name as the operator lists show it, in the program's
    // language.
    QString title =
        OperatorListItems::ShownName(session->OperatorRecord().Name, session->OperatorRecord().Id);
    if (title.isEmpty())
        title = applicationTitle.toUpper();
    if (const SiteDefinition* site = session->GetSiteDefinition())
        title += QStringLiteral(" - ") + site->GetName();
    return title;
}

} // namespace tess
