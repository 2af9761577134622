#include "workstation/commands/CommandWindows.h"

#include "workstation/commands/TForm_Cde_Centrales.h"
#include "workstation/commands/TForm_Cde_Lecteurs.h"
#include "workstation/core/HomeWindowFactory.h"

namespace tess {

namespace {

template <typename Window>
HomeWindowFactory::WindowMaker CommandWindow(const CommandContext& context) {
    return [context](QWidget* owner, Session* session, int) {
        return new Window(owner, session, context);
    };
}

} // namespace

void RegisterCommandWindows(HomeWindowFactory& factory, const CommandContext& context) {
    factory.Register(QStringLiteral("connection_time"),
                     CommandWindow<TForm_Cde_Centrales>(context));
    factory.Register(QStringLiteral("command_accessPoint"),
                     CommandWindow<TForm_Cde_Lecteurs>(context));
}

} // namespace tess
