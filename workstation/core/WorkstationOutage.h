#pragma once

#include "workstation/core/ServerAnswerProbe.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace tess {

class MessageSink;

// The database server away under a running workstation (stopped, restarted, the network cut):
// the connections the workstation keeps (Tessaline.fdb's, the open site's two) then stay open
// to the driver on attachments that are gone, and every statement on them fails until they are
// attached again. The service attaches again by itself; so does the workstation, the same way:
// a database whose attachment no longer answers (`AttachmentProbe`) is opened again, the site's
// first and then the application's, and while the server stays away every piece of work is
// refused with one text in the operator's words, never the engine's.
//
// - Work the operator asks for (a list, an editor, its save, a site closed) asks `Available`
//   first: the databases are probed (a round trip each, no transaction) and attached again when
//   they do not answer; false, after telling the operator, while they cannot be. What was typed
//   in an open editor stays there, to be saved once the server is back.
// - Work of its own (the live events' poll) tells `BackgroundFailed` after a failure and waits
//   while the outage `IsUnderWay`: an outage found so is told once.
// - While an outage is under way the databases are attached again every `ReattachMs`, as the
//   service does, whether or not anything asks: `Ended` is emitted when they answer again, and
//   the work of the program's own resumes by itself.
//
// The window's thread never waits for a server that does not answer: before its connections are
// opened again, the server is asked on a thread of its own (`ServerAnswerProbe`, one attempt at a
// time, an attempt under way skipped); the connections are opened again, here, only once it
// answered. The work the operator asks for waits at most `AskWaitMs` for that answer when it
// finds an attachment gone (a server restarted answers within it, and the work goes on without a
// word); during an outage it does not wait at all.
//
// The operator's box: one at a time (an outage told while its box is on screen is not told
// again), and closed as soon as the databases are attached again.
//
// One instance, owned by the application database module; the user-interface thread only.
class WorkstationOutage : public QObject {
    Q_OBJECT
public:
    // As often as the service tries its databases again.
    static constexpr int ReattachMs = 2000;
    // How long work the operator asked for waits for the server's answer, once, when it finds
    // an attachment gone.
    static constexpr int AskWaitMs = 1000;

    // One database: whether its attachment answers (true when it is not wanted now, such as a
    // site not open), its attachment made again (true when it answers afterwards), and where
    // its server is asked first (none, or a database of the embedded engine: nothing to ask).
    struct Database {
        std::function<bool()> answers;
        std::function<bool()> reattach;
        std::function<ServerAnswerProbe::Target()> target = {};
        // Its connections that no longer answer closed, when an outage begins (work of the
        // window then reads them as not connected instead of failing on them).
        std::function<void()> detach = {};
    };

    explicit WorkstationOutage(MessageSink& messages, QObject* parent = nullptr);

    void Add(Database database) { databases_.push_back(std::move(database)); }

    // Before work the operator asked for: true when every database answers, attached again
    // first when needed (an outage under way then ends). False while one cannot be attached:
    // the outage is under way and the operator was told (`Text`), unless its box is on screen.
    bool Available();
    // After work of the program's own failed: true when the failure is the databases' (one no
    // longer answers). Attached again at once when the server is already back; otherwise the
    // outage begins and the operator is told once, after the current handler. False: another
    // failure, which the caller reports as its own.
    bool BackgroundFailed();
    // What the timer of an outage under way runs: the server asked again (unless an attempt is
    // under way), the databases attached again when it already answered; true when no outage is
    // under way any more.
    bool Retry();
    // Databases the caller found away and told the operator of in its own words (a workstation
    // started while its server does not answer): the outage is under way without its box, and
    // its attempts attach them once the server answers, as for an outage found here.
    void Await() { Begin(); }
    // The outage given up without its databases (the window that awaited them is gone): no
    // attempt after this one, and the one under way waited for (at most
    // `ServerAnswerProbe::EndWaitMs`), so that none goes on once nothing wants its answer.
    void Abandon();

    bool IsUnderWay() const { return underWay_; }
    // The operator's box is on screen.
    bool IsTelling() const { return telling_; }
    // The pause between two attempts of an outage under way (`ReattachMs` by default).
    void SetReattachInterval(int ms) { retry_.setInterval(ms); }
    // Where the server is asked; tests stand a server in through it.
    ServerAnswerProbe& Probe() { return probe_; }
    // What takes the box off the screen once the databases are back; by default the program's
    // message box showing `Text()`.
    void SetBoxCloser(std::function<void()> closer) { closeBox_ = std::move(closer); }

    // What the operator reads, in the program's language: no method, no engine text.
    static QString Text();

signals:
    void Began();
    void Ended();

private:
    enum class Answer { Answers, Away, Unknown };

    bool AllAnswer() const;
    bool ReattachAll();
    // The server of every database that does not answer asked off this thread; waits at most
    // `waitMs` for the answer.
    Answer AskServer(int waitMs);
    void Answered(bool answers);
    void Tell();
    void TellPending();
    void Begin();
    void End();
    static void CloseShownBox();

    MessageSink& messages_;
    std::vector<Database> databases_;
    bool underWay_ = false;
    bool telling_ = false;
    // The poll's outage is told once the server's answer says "away", or `AskWaitMs` later.
    bool tellPending_ = false;
    QTimer retry_;
    ServerAnswerProbe probe_;
    std::function<void()> closeBox_ = &WorkstationOutage::CloseShownBox;
};

} // namespace tess
