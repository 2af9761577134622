#pragma once

#include <QString>

namespace tess {

// Creation and removal of database files through the Firebird client library; everything else
// goes through Qt's QIBASE driver. The user name and password travel in the attachment
// parameters, never in SQL text. `databaseString` is the server prefix ("host/port:", empty for
// embedded) followed by the file path.
class FirebirdAdmin {
public:
    enum class Failure { None, FileMissing, ServerDown, WrongPassword, InUse, Other };

    struct Result {
        bool ok = false;
        Failure failure = Failure::None;
        long code = 0;   // the first Firebird error code of the status vector
        QString message; // the status vector's text
        explicit operator bool() const { return ok; }
    };

    static Result CreateDatabase(const QString& databaseString, const QString& user,
                                 const QString& password, int pageSize = 16384,
                                 const QString& characterSet = QStringLiteral("ISO8859_1"));
    static Result DropDatabase(const QString& databaseString, const QString& user,
                               const QString& password);
    // Attaches and detaches at once: tells whether the database can be opened, and why not.
    // `connectTimeoutSeconds` (0: `AttachmentWatch::UnansweredSeconds`) bounds the wait for a
    // server that does not take the connection; one that took it (an engine slow to start) is
    // waited for up to `AttachmentWatch::AnsweredBound()`.
    static Result ProbeAttach(const QString& databaseString, const QString& user,
                              const QString& password, int connectTimeoutSeconds = 0);
};

} // namespace tess
