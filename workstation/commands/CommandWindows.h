#pragma once

#include "workstation/commands/CommandContext.h"

namespace tess {

class HomeWindowFactory;

// Registers the command windows with the home window's factory, in place of their stand-ins:
// the controller clock ("connection_time") and the reader commands ("command_accessPoint").
void RegisterCommandWindows(HomeWindowFactory& factory, const CommandContext& context);

} // namespace tess
