#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/core/HomeWindowFactory.h"

namespace tess {

// The maker of a list window built over the access context, for the home window's factory.
template <typename Window>
HomeWindowFactory::WindowMaker AccessListWindow(const AccessContext& context) {
    return [context](QWidget* owner, Session* session, int) {
        return new Window(owner, session, context);
    };
}

// Registers the windows of the equipment and access rules with the home window's factory, in
// place of their stand-ins: the family list ("settings_families"), the sector list
// ("settings_areas"), the reader group list ("settings_readerGroups"), the anti-passback zone
// list ("settings_APBAreas") and the equipment window ("connection_equipment"). The windows
// reach `factory` for the editors and command windows of other subsystems
// (AccessContext::windows).
void RegisterAccessWindows(HomeWindowFactory& factory, const AccessContext& context);

} // namespace tess
