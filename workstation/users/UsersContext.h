#pragma once

#include "workstation/access/AccessContext.h"

#include <functional>

class QDialog;
class QWidget;

namespace tess {

// What the user windows reach: the context of the parameter windows, and the makers of the
// modal windows that other subsystems build (the user import wizard). A maker may be empty or
// return null: nothing is shown then.
struct UsersContext {
    AccessContext access;
    std::function<QDialog*(QWidget* owner)> importWizard;
};

} // namespace tess
