#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tess {

// Whether the database server answers again, asked off the window's thread. The window's own
// connections cannot be opened anywhere else (a Qt SQL connection belongs to the thread that
// opened it), but opening them against a server that does not answer waits the client's
// connection time-out per database, and one that takes the connection and never speaks may
// wait longer: the window would freeze for as long as the server stays away. So the server is
// first asked on a thread of its own, by attachments of that thread's own (the client library's,
// bounded by `TimeoutSeconds`, the server's account checked as for every attachment), one
// attempt at a time; the window opens its connections again only once an attempt said they can
// be made.
class ServerAnswerProbe : public QObject {
    Q_OBJECT
public:
    // How long one attachment of an attempt waits for a server that takes the connection and
    // does not answer (the connection and its first exchange).
    static constexpr int TimeoutSeconds = 4;
    // How long the destruction waits for an attempt under way; past it the attempt is left to
    // end on its own (it touches nothing of this object).
    static constexpr int EndWaitMs = 2000;

    // One database to attach: its string ("host/port:path"), user and clear password.
    struct Target {
        QString database;
        QString user;
        QString password;
    };
    // One target attached and detached at once; true when the attachment was made. Runs on the
    // attempt's thread.
    using Attach = std::function<bool(const Target&)>;

    explicit ServerAnswerProbe(QObject* parent = nullptr);
    ~ServerAnswerProbe() override;
    ServerAnswerProbe(const ServerAnswerProbe&) = delete;
    ServerAnswerProbe& operator=(const ServerAnswerProbe&) = delete;

    // Starts an attempt on every target, on a thread of its own; false (nothing started) while
    // an attempt is under way.
    bool Start(std::vector<Target> targets);
    bool IsRunning() const;
    // Waits at most `ms` for the verdict of the attempt under way or just ended: true when every
    // target attached. A verdict taken here is not signalled. None when no verdict came in time
    // (or no attempt was made).
    std::optional<bool> Wait(int ms);

    // What attaches one target (the client library's bounded attachment by default); tests
    // stand a server in with it. Takes effect at the next attempt.
    void SetAttach(Attach attach);
    static bool AttachOnce(const Target& target);

signals:
    // On this object's thread, for each attempt whose verdict `Wait` did not take.
    void Answered(bool answers);

private:
    struct State;
    void Deliver();

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace tess
