#include "workstation/core/ServerAnswerProbe.h"

#include "common/firebird/FirebirdAdmin.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tess {

// Shared by the object and its attempt's thread: an attempt left running at the destruction
// keeps it, and finds no owner to tell.
struct ServerAnswerProbe::State {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    // The verdict of the last attempt, until taken (`Wait`) or signalled.
    std::optional<bool> verdict;
    ServerAnswerProbe* owner = nullptr;
    Attach attach = &ServerAnswerProbe::AttachOnce;
};

ServerAnswerProbe::ServerAnswerProbe(QObject* parent)
    : QObject(parent), state_(std::make_shared<State>()) {
    state_->owner = this;
}

ServerAnswerProbe::~ServerAnswerProbe() {
    bool over = true;
    {
        std::unique_lock lock(state_->mutex);
        state_->owner = nullptr;
        if (thread_.joinable())
            over = state_->ended.wait_for(lock, std::chrono::milliseconds(EndWaitMs),
                                          [this] { return !state_->running; });
    }
    if (!thread_.joinable())
        return;
    // A server that holds the attachment past its bound does not hold the program's end.
    if (over)
        thread_.join();
    else
        thread_.detach();
}

bool ServerAnswerProbe::AttachOnce(const Target& target) {
    return FirebirdAdmin::ProbeAttach(target.database, target.user, target.password, TimeoutSeconds)
        .ok;
}

void ServerAnswerProbe::SetAttach(Attach attach) {
    std::lock_guard lock(state_->mutex);
    state_->attach = attach ? std::move(attach) : Attach(&ServerAnswerProbe::AttachOnce);
}

bool ServerAnswerProbe::IsRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

bool ServerAnswerProbe::Start(std::vector<Target> targets) {
    Attach attach;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->running)
            return false;
        state_->running = true;
        state_->verdict.reset();
        attach = state_->attach;
    }
    // The previous attempt has ended: its thread only has to return.
    if (thread_.joinable())
        thread_.join();
    thread_ =
        std::thread([state = state_, targets = std::move(targets), attach = std::move(attach)] {
            bool answers = true;
            for (const Target& target : targets)
                if (!attach(target)) {
                    answers = false;
                    break;
                }
            std::lock_guard lock(state->mutex);
            state->running = false;
            state->verdict = answers;
            state->ended.notify_all();
            // Posted under the lock: the owner's destruction, which clears it under the same lock,
            // then drops the posted call with the object.
            if (ServerAnswerProbe* owner = state->owner)
                QMetaObject::invokeMethod(
                    owner, [owner] { owner->Deliver(); }, Qt::QueuedConnection);
        });
    return true;
}

std::optional<bool> ServerAnswerProbe::Wait(int ms) {
    std::unique_lock lock(state_->mutex);
    state_->ended.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                           [this] { return state_->verdict.has_value() || !state_->running; });
    std::optional<bool> verdict = state_->verdict;
    state_->verdict.reset();
    return verdict;
}

void ServerAnswerProbe::Deliver() {
    std::optional<bool> verdict;
    {
        std::lock_guard lock(state_->mutex);
        verdict = state_->verdict;
        state_->verdict.reset();
    }
    if (verdict)
        emit Answered(*verdict);
}

} // namespace tess
