#include "workstation/commands/CommandWindows.h"

#include "workstation/commands/TForm_Cde_APB.h"
#include "workstation/commands/TForm_Cde_Centrales.h"
#include "workstation/commands/TForm_Cde_Crise.h"
#include "workstation/commands/TForm_Cde_Divers.h"
#include "workstation/commands/TForm_Cde_Lecteurs.h"
#include "workstation/commands/TForm_Cde_Usine.h"
#include "workstation/commands/TForm_Cde_Util.h"
#include "workstation/commands/TForm_Diagnostic_Equipements.h"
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
    factory.Register(QStringLiteral("command_APBAreas"), CommandWindow<TForm_Cde_APB>(context));
    factory.Register(QStringLiteral("command_users"), CommandWindow<TForm_Cde_Util>(context));
    factory.Register(QStringLiteral("command_crysisManagement"),
                     CommandWindow<TForm_Cde_Crise>(context));
    factory.Register(QStringLiteral("connection_diagnostic"),
                     CommandWindow<TForm_Diagnostic_Equipements>(context));
    // The equipment window opens the factory commands with the selected controller's number.
    factory.Register(QStringLiteral("TForm_Cde_Usine"),
                     [context](QWidget* owner, Session* session, int controller) {
                         return new TForm_Cde_Usine(owner, session, context, controller);
                     });
    // The validation commands, one tile per kind: the kind is the object class of its frames.
    static const std::pair<const char*, int> kinds[] = {
        {"command_readerGroups", 6},
        {"command_families", 7},
        {"command_areas", 8},
        {"command_userSchedule", 9},
        {"command_automationScheduler", 10},
        {"command_closedDays", 11},
        {"command_outputGroups", 12},
        {"command_elevatorGroups", 13},
    };
    for (const auto& [tile, kind] : kinds)
        factory.Register(QString::fromLatin1(tile),
                         [context, kind = kind](QWidget* owner, Session* session, int) {
                             auto* window = new TForm_Cde_Divers(owner, session, context, kind);
                             window->ApplyKind();
                             return window;
                         });
}

} // namespace tess
