#pragma once

#include "workstation/core/WorkstationApplication.h"
#include "workstation/events/TFormCentralisation.h"

#include <functional>
#include <memory>

namespace tess {

class HomeWindowFactory;
class MessageSink;
class SiteArchives;
class SiteModuleDialogs;
class SupervisorLauncher;
class TdmApplication;
class TdmSite;
class TForm_Maj_Auto_Centrales;

// What the `Tessaline` program is made of above the core: the site module and its opener, the
// site dialogs and archives, the live update window, and every real window of the subsystems
// registered with the home window. `main` hands `Parts()` to its WorkstationApplication; tests
// build the same parts and the same registrations, so a window that is built but not
// registered here shows up as a stand-in in the tests, not only in the program.
class WorkstationProgram {
public:
    explicit WorkstationProgram(MessageSink& messages);
    ~WorkstationProgram();

    WorkstationProgram(const WorkstationProgram&) = delete;
    WorkstationProgram& operator=(const WorkstationProgram&) = delete;

    // The parts of the run; they reach the run's modules through `Attach`, which must be
    // called before the run starts.
    WorkstationApplication::Parts Parts();
    void Attach(WorkstationApplication& run) { run_ = &run; }

    // Every real window of the subsystems, by the name the home window asks for: replaces the
    // stand-in of that name. Each registration is one line; later windows go here too.
    // `liveUpdate` gives the live update window, made after the registrations (none: the
    // windows send nothing). `centralisation`: the ports, folders and paces of the in-process
    // centralisation server (tests keep it off the machine's ports).
    static void
    RegisterWindows(HomeWindowFactory& factory, MessageSink& messages, TdmApplication& application,
                    TdmSite& site, std::function<TForm_Maj_Auto_Centrales*()> liveUpdate = {},
                    ServiceParameters centralisation = TFormCentralisation::InProcessParameters());

private:
    void PrepareHome(TfrmAccueil& home);

    MessageSink& messages_;
    WorkstationApplication* run_ = nullptr;
    std::unique_ptr<SiteModuleDialogs> siteDialogs_;
    std::unique_ptr<SiteArchives> siteArchives_;
    std::unique_ptr<SupervisorLauncher> supervisor_;
};

} // namespace tess
