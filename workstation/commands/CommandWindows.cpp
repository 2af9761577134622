/*
 * Hands the home window's factory one creation function per command window, filed under the key
 * that opens it. Every function carries its own copy of the command context with the right key
 * already filled in, and no window is built until the factory calls it with an owner and a
 * session. The plain windows go through a shared template; the factory commands and the validation
 * commands are registered by hand because they need a further number.
 */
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

// The context of a window opened under `key`: its commands need RightModify on that key.
CommandContext UnderKey(CommandContext context, const QString& key) {
    // The parameter is a copy, so the caller's context keeps its own key and can serve the next
    // registration.
    context.rightKey = key;
    return context;
}

template <typename Window>
void RegisterCommandWindow(HomeWindowFactory& factory, const CommandContext& context,
                           const QString& key) {
    // The same key names the window in the factory and the right its commands ask for. The int the
    // factory passes is ignored here.
    factory.Register(key,
                     [context = UnderKey(context, key)](QWidget* owner, Session* session, int) {
                         return new Window(owner, session, context);
                     });
}

} // namespace

void RegisterCommandWindows(HomeWindowFactory& factory, const CommandContext& context) {
    RegisterCommandWindow<TForm_Cde_Centrales>(factory, context, QStringLiteral("connection_time"));
    RegisterCommandWindow<TForm_Cde_Lecteurs>(factory, context,
                                              QStringLiteral("command_accessPoint"));
    RegisterCommandWindow<TForm_Cde_APB>(factory, context, QStringLiteral("command_APBAreas"));
    RegisterCommandWindow<TForm_Cde_Util>(factory, context, QStringLiteral("command_users"));
    RegisterCommandWindow<TForm_Cde_Crise>(factory, context,
                                           QStringLiteral("command_crysisManagement"));
    RegisterCommandWindow<TForm_Diagnostic_Equipements>(factory, context,
                                                        QStringLiteral("connection_diagnostic"));
    // The equipment window opens the factory commands with the selected controller's number;
    // they are commands of that window's key.
    factory.Register(QStringLiteral("TForm_Cde_Usine"),
                     [context = UnderKey(context, QStringLiteral("connection_equipment"))](
                         QWidget* owner, Session* session, int controller) {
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
    // The tile's text and the kind are captured by value; kind = kind makes a plain int, as a
    // structured binding cannot be captured by name before C++20.
    for (const auto& [tile, kind] : kinds)
        factory.Register(QString::fromLatin1(tile),
                         [context = UnderKey(context, QString::fromLatin1(tile)),
                          kind = kind](QWidget* owner, Session* session, int) {
                             auto* window = new TForm_Cde_Divers(owner, session, context, kind);
                             // Runs on the finished object, so the factory never hands out a
                             // window of this type on which it has not run.
                             window->ApplyKind();
                             return window;
                         });
}

} // namespace tess
