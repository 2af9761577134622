#pragma once

#include <QString>

namespace tess {

// The words of a failed connection to the application database, as the home window gives
// them: the headline, then what the operator can act on. A refusal of the machine's set-up (a
// refused lock folder) is told by its reason and remedy instead of the engine's error, which
// then names only the path standing for the refused folder. A server that does not answer is
// told in the program's words (which server, what to run), the engine's error after them.
class ApplicationConnectionError {
public:
    // The message box's text: the headline, then the refusal, or else the line of a server
    // away (when `serverAway` names the database) and the engine's code and text.
    static QString Message(qint32 code, const QString& engineText, const QString& refusal,
                           const QString& serverAway = QString());
    // The home window's state while it has no application database: the headline, then the
    // refusal or the line of a server away when there is one (the engine's error stays in the
    // message box).
    static QString State(const QString& refusal, const QString& serverAway = QString());
    // The line of a server that does not answer, for the database `database` ("host/port:path"):
    // on this computer the suite's Firebird instance may be stopped, and the line says what an
    // administrator runs; in both cases that the workstation attaches by itself once it answers.
    static QString ServerAway(const QString& database);
};

} // namespace tess
