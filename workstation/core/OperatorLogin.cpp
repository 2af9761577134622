#include "workstation/core/OperatorLogin.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"

#include <memory>

namespace tess {

OperatorLogin::Check OperatorLogin::CheckPassword(const QString& name, const QString& password) {
    if (!application_.IsConnected())
        return Check::DatabaseClosed;
    if (password.isEmpty())
        return Check::EmptyPassword;
    // The name's digest comes first, so one password typed for two operators gives two texts.
    QString text = application_.Md5Text(name) + QLatin1Char(':') + password;
    application_.EncryptPassword(text);
    return application_.CheckOperatorLogin(name, text) ? Check::Accepted : Check::Refused;
}

bool OperatorLogin::OpenSession(qint32 operatorId) {
    application_.SetCurrentSession(std::make_unique<Session>(application_, sites_));
    Session* session = application_.CurrentSession();
    if (!application_.LoadOperator(operatorId, session->OperatorRecord()))
        throw TessalineError(QStringLiteral("Opérateur %1 introuvable.").arg(operatorId));
    session->WriteJournalAction(application_.LanguageOffset() + Session::ActionSessionOpened);
    session->CheckAndConnectLinkedSite();
    return session->HasLinkedSite();
}

} // namespace tess
