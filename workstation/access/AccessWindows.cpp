#include "workstation/access/AccessWindows.h"

#include "workstation/access/TfrmFamilles.h"
#include "workstation/access/TfrmGroupeAscenseurs.h"
#include "workstation/access/TfrmGroupeSorties.h"
#include "workstation/access/TfrmGroupeLecteurs.h"
#include "workstation/access/TfrmSocietes.h"
#include "workstation/access/TfrmZonesAPB.h"
#include "workstation/core/HomeWindowFactory.h"

namespace tess {

namespace {

template <typename Window> HomeWindowFactory::WindowMaker ListWindow(const AccessContext& context) {
    return [context](QWidget* owner, Session* session, int) {
        return new Window(owner, session, context);
    };
}

} // namespace

void RegisterAccessWindows(HomeWindowFactory& factory, const AccessContext& given) {
    // The editors open the other subsystems' editors through this factory.
    AccessContext context = given;
    context.windows = &factory;
    factory.Register(QStringLiteral("settings_families"), ListWindow<TfrmFamilles>(context));
    factory.Register(QStringLiteral("settings_areas"), ListWindow<TfrmSocietes>(context));
    // Opened by the equipment window's "Groupes de sorties", by class name.
    factory.Register(QStringLiteral("TfrmGroupeSorties"), ListWindow<TfrmGroupeSorties>(context));
    // Opened by the equipment window's "Groupes Ascenseurs", by class name.
    factory.Register(QStringLiteral("TfrmGroupeAscenseurs"),
                     ListWindow<TfrmGroupeAscenseurs>(context));
    factory.Register(QStringLiteral("settings_readerGroups"),
                     ListWindow<TfrmGroupeLecteurs>(context));
    factory.Register(QStringLiteral("settings_APBAreas"), ListWindow<TfrmZonesAPB>(context));
}

} // namespace tess
