#pragma once

#include "workstation/access/AccessContext.h"

namespace tess {

class HomeWindowFactory;

// Registers the automation schedule, user schedule and holiday group lists on the home
// window's tiles.
void RegisterScheduleWindows(HomeWindowFactory& factory, const AccessContext& context);

} // namespace tess
