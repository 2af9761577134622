#pragma once

#include <QString>

namespace tess {

// What an outage line says of its cause before the database's own message: the client speaks
// English ("connection shutdown", "Could not start transaction"), the log the operators'
// language. The words are French; the log puts them into its language.
class OutageCause {
public:
    // The cause of the client's message in French words ("base de données en erreur" when
    // nothing in it tells more).
    static QString French(const QString& message);
    // The line's text: the cause in `words`' language, " : " and the client's message as it
    // came.
    template <class Words> static QString Told(const QString& message, const Words& words) {
        return words(French(message)) + QStringLiteral(" : ") + message;
    }
};

} // namespace tess
