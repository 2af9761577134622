#include "common/net/ListenerAccountCheck.h"

#include "common/net/LoopbackPeerAccount.h"
#include "common/net/SuiteAccounts.h"
#include "common/platform/DataFolder.h"
#include "common/texts/TextTranslation.h"

#include <QFile>
#include <QTcpSocket>

#include <sys/stat.h>

namespace tess {

namespace {

struct TestStandIns {
    std::optional<uint> serviceAccount;
    ListenerAccountCheck::Lookup lookup;
};

TestStandIns& StandIns() {
    static TestStandIns standIns;
    return standIns;
}

} // namespace

ListenerAccountCheck::ListenerAccountCheck(QObject* parent) : QObject(parent) {
    timer_.setInterval(RetryMs);
    connect(&timer_, &QTimer::timeout, this, &ListenerAccountCheck::Ask);
}

void ListenerAccountCheck::SetForTests(std::optional<uint> serviceAccount, Lookup lookup) {
    StandIns() = TestStandIns{serviceAccount, std::move(lookup)};
}

std::optional<uint> ListenerAccountCheck::ServiceAccount() const {
    if (StandIns().serviceAccount)
        return StandIns().serviceAccount;
    const QString folder = dataFolder_.isEmpty() ? DataFolder() : dataFolder_;
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    return static_cast<uint>(info.st_uid);
}

bool ListenerAccountCheck::MayListen(uint uid) const {
    // When the folder cannot be read, the empty optional equals no uid, so only root passes.
    return uid == 0 || ServiceAccount() == uid;
}

// The verdict can be emitted before this returns, so the signals must be connected first.
void ListenerAccountCheck::Start(QTcpSocket& connected) {
    socket_ = &connected;
    asked_ = 0;
    timer_.stop();
    Ask();
}

void ListenerAccountCheck::Stop() {
    timer_.stop();
    socket_.clear();
}

void ListenerAccountCheck::Ask() {
    // The pointer turns null if the socket is destroyed during the wait; the check then ends with
    // neither signal.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        Stop();
        return;
    }
    const Lookup& lookup = StandIns().lookup;
    const std::optional<uint> uid = lookup ? lookup(*socket_) : LoopbackPeerAccount::Find(*socket_);
    if (!uid) {
        // Not taken by the listener yet, or nobody's: asked again until the wait is over.
        if (++asked_ * RetryMs < AnswerWaitMs) {
            // The 199th unanswered lookup gives 995, still under 1000, and waits again; the 200th
            // reaches 1000 and is refused.
            timer_.start();
            return;
        }
        Refuse(TextTranslation::Localised(QStringLiteral("inconnu")));
        return;
    }
    if (!MayListen(*uid)) {
        Refuse(SuiteAccounts::NameAndNumber(*uid));
        return;
    }
    // Stopped first, so that a slot may call Start again without its new check being dropped here.
    Stop();
    emit Accepted();
}

void ListenerAccountCheck::Refuse(const QString& account) {
    // Read before Stop clears the pointer, or the line would name port 0.
    const quint16 port = socket_ ? socket_->peerPort() : 0;
    Stop();
    emit Refused(TextTranslation::Localised(
                     QStringLiteral("Port %1 tenu par le compte %2, ni root ni le compte du "
                                    "service : connexion fermée sans rien envoyer"))
                     .arg(port)
                     .arg(account));
}

} // namespace tess
