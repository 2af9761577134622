#pragma once

#include <QString>

namespace tess {

// The words of a failed connection to the application database, as the home window gives
// them: the headline, then what the operator can act on. A refusal of the machine's set-up (a
// refused lock folder) is told by its reason and remedy instead of the engine's error, which
// then names only the path standing for the refused folder.
class ApplicationConnectionError {
public:
    // The message box's text: the headline, then the refusal, or else the engine's code and
    // text.
    static QString Message(qint32 code, const QString& engineText, const QString& refusal);
    // The home window's state while it has no application database: the headline, then the
    // refusal when there is one (the engine's error stays in the message box).
    static QString State(const QString& refusal);
};

} // namespace tess
