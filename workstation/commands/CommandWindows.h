#pragma once

#include "workstation/commands/CommandContext.h"

namespace tess {

class HomeWindowFactory;

// Registers the command windows with the home window's factory, in place of their stand-ins:
// the controller clock ("connection_time"), the reader commands ("command_accessPoint"), the
// anti-passback zone commands ("command_APBAreas"), the user commands ("command_users"), the
// crisis mode ("command_crysisManagement"), the factory commands of one controller
// ("TForm_Cde_Usine", with the controller's number), the equipment diagnostic
// ("connection_diagnostic") and the validation commands of the eight
// kinds of access-rule entities (their "command_..." tiles, the kind as its object class).
void RegisterCommandWindows(HomeWindowFactory& factory, const CommandContext& context);

} // namespace tess
