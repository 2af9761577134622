#include "workstation/core/WorkstationOutage.h"

#include "common/platform/MessageSink.h"
#include "common/texts/TextTranslation.h"

#include <QMetaObject>

namespace tess {

WorkstationOutage::WorkstationOutage(MessageSink& messages, QObject* parent)
    : QObject(parent), messages_(messages) {
    retry_.setInterval(ReattachMs);
    connect(&retry_, &QTimer::timeout, this, [this] { Retry(); });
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

bool WorkstationOutage::Available() {
    if (AllAnswer() || ReattachAll()) {
        End();
        return true;
    }
    Begin();
    messages_.Error(Text());
    return false;
}

bool WorkstationOutage::BackgroundFailed() {
    if (underWay_)
        return true;
    if (AllAnswer())
        return false;
    if (ReattachAll())
        return true;
    Begin();
    // Told once the handler that found it is over: the box runs the message loop.
    QMetaObject::invokeMethod(
        this, [this] { messages_.Error(Text()); }, Qt::QueuedConnection);
    return true;
}

bool WorkstationOutage::Retry() {
    if (!underWay_)
        return true;
    if (!ReattachAll())
        return false;
    End();
    return true;
}

void WorkstationOutage::Begin() {
    if (underWay_)
        return;
    underWay_ = true;
    retry_.start();
    emit Began();
}

void WorkstationOutage::End() {
    if (!underWay_)
        return;
    underWay_ = false;
    retry_.stop();
    emit Ended();
}

} // namespace tess
