/*
 * Ties the name of the operator editor to a function that builds the dialog for a given owner,
 * session and operator id.
 */
#include "workstation/operators/OperatorWindows.h"

#include "workstation/core/HomeWindowFactory.h"
#include "workstation/operators/TdlgOperateurEdition.h"

namespace tess {

void RegisterOperatorWindows(HomeWindowFactory& factory, TdmApplication& application,
                             MessageSink& messages, std::function<QSqlDatabase()> siteConnection) {
    factory.Register(
        QStringLiteral("TdlgOperateurEdition"),
        [&application, &messages, siteConnection](QWidget* owner, Session* session, int id) {
            // Application and messages are captured by reference, so both must outlive this
            // function; the connection getter is a copy.
            return new TdlgOperateurEdition(owner, session, id, application, messages,
                                            siteConnection);
        });
}

} // namespace tess
