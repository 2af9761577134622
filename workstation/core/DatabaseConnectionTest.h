#pragma once

#include <QString>

namespace tess {

// Opens a throw-away connection to a Firebird database and closes it again, leaving every
// other connection of the program as it was.
class DatabaseConnectionTest {
public:
    struct Result {
        bool ok = false;
        QString driverMessage; // the driver's error text on failure
    };

    // `databaseString` is the server prefix followed by the file path.
    static Result Run(const QString& databaseString, const QString& user, const QString& password);
};

} // namespace tess
