#include "workstation/commands/SupervisorLauncher.h"

#include "common/platform/TitledWindowRegistry.h"
#include "workstation/commands/ThreadSuperviseur.h"

namespace tess {

const QString SupervisorLauncher::WindowTitle = QStringLiteral("SUPERVISEUR - TESSALINE");
const QString SupervisorLauncher::InstalledProgram =
    QStringLiteral("/opt/tessaline/Superviseur.Tessaline");

SupervisorLauncher::SupervisorLauncher(QString program, QObject* parent)
    : QObject(parent), program_(std::move(program)) {}

SupervisorLauncher::~SupervisorLauncher() {
    EndSupervisor();
}

void SupervisorLauncher::Launch(const QString& sitePath) {
    if (running_) {
        // The supervisor's window, when its program has registered one, is the outside
        // program's to show: nothing is started and nothing visible happens here.
        ++lookups_;
        TitledWindowRegistry::Owners(WindowTitle);
        return;
    }
    auto* run = new ThreadSuperviseur(program_, sitePath, this);
    // Attached before the start, so that a start that fails at once still clears the reference.
    connect(run, &ThreadSuperviseur::Terminated, this, [this, run] {
        if (running_ == run)
            running_.clear();
        run->deleteLater();
    });
    running_ = run;
    ++starts_;
    run->Start();
}

void SupervisorLauncher::EndSupervisor() {
    if (running_)
        running_->End(EndWaitMs);
}

} // namespace tess
