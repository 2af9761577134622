#include "workstation/access/AccessWindows.h"

#include "workstation/access/TfrmEquipement.h"
#include "workstation/access/TfrmFamilles.h"
#include "workstation/access/TfrmGroupeAscenseurs.h"
#include "workstation/access/TfrmGroupeLecteurs.h"
#include "workstation/access/TfrmGroupeSorties.h"
#include "workstation/access/TfrmSocietes.h"
#include "workstation/access/TfrmZonesAPB.h"
#include "workstation/core/HomeWindowFactory.h"

namespace tess {

void RegisterAccessWindows(HomeWindowFactory& factory, const AccessContext& given) {
    // The editors open the other subsystems' editors through this factory.
    AccessContext context = given;
    context.windows = &factory;
    factory.Register(QStringLiteral("settings_families"), AccessListWindow<TfrmFamilles>(context));
    factory.Register(QStringLiteral("settings_areas"), AccessListWindow<TfrmSocietes>(context));
    // Opened by the equipment window's "Groupes de sorties", by class name.
    factory.Register(QStringLiteral("TfrmGroupeSorties"),
                     AccessListWindow<TfrmGroupeSorties>(context));
    // Opened by the equipment window's "Groupes Ascenseurs", by class name.
    factory.Register(QStringLiteral("TfrmGroupeAscenseurs"),
                     AccessListWindow<TfrmGroupeAscenseurs>(context));
    factory.Register(QStringLiteral("settings_readerGroups"),
                     AccessListWindow<TfrmGroupeLecteurs>(context));
    factory.Register(QStringLiteral("settings_APBAreas"), AccessListWindow<TfrmZonesAPB>(context));
    factory.Register(QStringLiteral("connection_equipment"),
                     AccessListWindow<TfrmEquipement>(context));
}

} // namespace tess
