#include "workstation/core/WorkstationOutage.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/platform/MessageSink.h"
#include "common/texts/TextTranslation.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

namespace tess {

WorkstationOutage::WorkstationOutage(MessageSink& messages, QObject* parent)
    : QObject(parent), messages_(messages) {
    retry_.setInterval(ReattachMs);
    connect(&retry_, &QTimer::timeout, this, [this] { Retry(); });
    connect(&probe_, &ServerAnswerProbe::Answered, this,
            [this](bool answers) { Answered(answers); });
}

QString WorkstationOutage::Text() {
    return TextTranslation::Localised(QString::fromUtf8(
        "Le serveur de bases de données ne répond pas : rien ne peut être lu ni enregistré "
        "pour l'instant. Tessaline se reconnecte seul dès son retour. Ce qui est saisi dans "
        "une fenêtre ouverte y reste : enregistrez-le ensuite."));
}

bool WorkstationOutage::AllAnswer() const {
    for (const Database& database : databases_)
        if (database.answers && !database.answers())
            return false;
    return true;
}

bool WorkstationOutage::ReattachAll() {
    bool attached = true;
    // Each one that does not answer: all of them went with their server.
    for (const Database& database : databases_)
        if (database.answers && !database.answers() && database.reattach && !database.reattach())
            attached = false;
    return attached;
}

WorkstationOutage::Answer WorkstationOutage::AskServer(int waitMs) {
    std::vector<ServerAnswerProbe::Target> targets;
    for (const Database& database : databases_) {
        if (!database.answers || database.answers() || !database.target)
            continue;
        ServerAnswerProbe::Target target = database.target();
        // The embedded engine has no server to wait for.
        if (DatabaseAttachment::ServerOf(target.database))
            targets.push_back(std::move(target));
    }
    if (targets.empty() && !probe_.IsRunning())
        return Answer::Answers;
    // An attempt under way goes on: its answer is the one waited for.
    if (!targets.empty())
        probe_.Start(std::move(targets));
    if (waitMs <= 0)
        return Answer::Unknown;
    const std::optional<bool> answers = probe_.Wait(waitMs);
    return !answers ? Answer::Unknown : *answers ? Answer::Answers : Answer::Away;
}

bool WorkstationOutage::Available() {
    if (!underWay_) {
        if (AllAnswer() || (AskServer(AskWaitMs) == Answer::Answers && ReattachAll()))
            return true;
        Begin();
    } else if (AskServer(0) == Answer::Answers && ReattachAll()) {
        End();
        return true;
    }
    Tell();
    return false;
}

bool WorkstationOutage::BackgroundFailed() {
    if (underWay_)
        return true;
    if (AllAnswer())
        return false;
    const Answer answer = AskServer(0);
    if (answer == Answer::Answers && ReattachAll())
        return true;
    Begin();
    // Told once the handler that found it is over (the box runs the message loop); a server
    // still being asked gets the time a restarted one needs to answer, and an outage it ends
    // meanwhile is not told at all.
    if (answer == Answer::Unknown) {
        tellPending_ = true;
        QTimer::singleShot(AskWaitMs, this, [this] { TellPending(); });
    } else
        QMetaObject::invokeMethod(
            this, [this] { Tell(); }, Qt::QueuedConnection);
    return true;
}

bool WorkstationOutage::Retry() {
    if (!underWay_)
        return true;
    if (AskServer(0) != Answer::Answers || !ReattachAll())
        return false;
    End();
    return true;
}

void WorkstationOutage::Answered(bool answers) {
    if (!answers) {
        TellPending();
        return;
    }
    // The window's connections are opened again only now: the server answers.
    if (underWay_ && ReattachAll())
        End();
}

void WorkstationOutage::TellPending() {
    if (!tellPending_)
        return;
    tellPending_ = false;
    Tell();
}

void WorkstationOutage::Tell() {
    // One box at a time, and none for an outage already over.
    if (!underWay_ || telling_)
        return;
    telling_ = true;
    QPointer<WorkstationOutage> alive(this);
    messages_.Error(Text());
    if (alive)
        telling_ = false;
}

void WorkstationOutage::Begin() {
    if (underWay_)
        return;
    underWay_ = true;
    for (const Database& database : databases_)
        if (database.detach && database.answers && !database.answers())
            database.detach();
    retry_.start();
    emit Began();
}

void WorkstationOutage::End() {
    if (!underWay_)
        return;
    underWay_ = false;
    tellPending_ = false;
    retry_.stop();
    // The box says the server does not answer: it goes once it does.
    if (telling_ && closeBox_)
        closeBox_();
    emit Ended();
}

void WorkstationOutage::Abandon() {
    underWay_ = false;
    tellPending_ = false;
    retry_.stop();
    if (probe_.IsRunning())
        probe_.Wait(ServerAnswerProbe::EndWaitMs);
}

void WorkstationOutage::CloseShownBox() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QString text = Text();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->text() == text)
            box->done(QMessageBox::Ok);
}

} // namespace tess
