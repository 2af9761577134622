#pragma once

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
// One instance, owned by the application database module; the user-interface thread only. An
// attachment tried against a host that does not answer at all waits for the client's
// connection time-out (`ConnectionTimeout` of the programs' firebird.conf).
class WorkstationOutage : public QObject {
    Q_OBJECT
public:
    // As often as the service tries its databases again.
    static constexpr int ReattachMs = 2000;

    // One database: whether its attachment answers (true when it is not wanted now, such as a
    // site not open), and its attachment made again (true when it answers afterwards).
    struct Database {
        std::function<bool()> answers;
        std::function<bool()> reattach;
    };

    explicit WorkstationOutage(MessageSink& messages, QObject* parent = nullptr);

    void Add(Database database) { databases_.push_back(std::move(database)); }

    // Before work the operator asked for: true when every database answers, attached again
    // first when needed (an outage under way then ends). False while one cannot be attached:
    // the outage is under way and the operator was told (`Text`).
    bool Available();
    // After work of the program's own failed: true when the failure is the databases' (one no
    // longer answers). Attached again at once when the server is already back; otherwise the
    // outage begins and the operator is told once, after the current handler. False: another
    // failure, which the caller reports as its own.
    bool BackgroundFailed();
    // What the timer of an outage under way runs: the databases attached again; true when no
    // outage is under way any more.
    bool Retry();

    bool IsUnderWay() const { return underWay_; }
    // The pause between two attempts of an outage under way (`ReattachMs` by default).
    void SetReattachInterval(int ms) { retry_.setInterval(ms); }

    // What the operator reads, in the program's language: no method, no engine text.
    static QString Text();

signals:
    void Began();
    void Ended();

private:
    bool AllAnswer() const;
    bool ReattachAll();
    void Begin();
    void End();

    MessageSink& messages_;
    std::vector<Database> databases_;
    bool underWay_ = false;
    QTimer retry_;
};

} // namespace tess
