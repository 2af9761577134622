#pragma once

#include "workstation/commands/ThreadSuperviseur.h"
#include "workstation/core/SupervisorActions.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace tess {

// The launcher of the supervisor program that the home window owns: "SUPERVISION" starts the
// program for the open site, or, while the one it started still runs, looks for the window
// titled "SUPERVISEUR - TESSALINE" and starts nothing; the end of the run clears the reference,
// so that the next "SUPERVISION" starts it again; closing the site ends it.
//
// Only the process this launcher started is ever ended, with a bounded wait: another
// supervisor on the machine, whoever started it, is left alone.
class SupervisorLauncher : public QObject, public SupervisorActions {
    Q_OBJECT
public:
    static const QString WindowTitle;
    // The supervisor of our installation, at a fixed path read from no setting.
    static const QString InstalledProgram;
    static constexpr int EndWaitMs = 3000;

    // `program`: tests give a stub.
    explicit SupervisorLauncher(QString program = InstalledProgram, QObject* parent = nullptr);
    ~SupervisorLauncher() override;

    void Launch(const QString& sitePath) override;
    void EndSupervisor() override;

    // The reference to the running launcher; none when no supervisor started here runs.
    ThreadSuperviseur* Running() const { return running_; }
    // How many times a start was attempted (the window-lookup case starts nothing).
    int Starts() const { return starts_; }
    // How many times "SUPERVISION" found the launcher running and looked for the window.
    int WindowLookups() const { return lookups_; }

private:
    QString program_;
    QPointer<ThreadSuperviseur> running_;
    int starts_ = 0;
    int lookups_ = 0;
};

} // namespace tess
