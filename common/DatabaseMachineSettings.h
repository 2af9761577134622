#pragma once

#include <QString>

namespace tess {

// The per-machine database settings every program reads (`DatabaseLocal`, `DatabaseUser`,
// `DatabasePass` under the database key): how this computer reaches the Firebird holding
// Tessaline.fdb and the site databases. The set-up of a workstation that works on a shared
// server writes them here, the password enciphered as the programs decipher it.
class DatabaseMachineSettings {
public:
    // A server prefix as the programs put it before the data folder: "host/port:", or "host:"
    // for the server's default port; `localhost` written 127.0.0.1 (the programs read a
    // `localhost` prefix so too).
    static QString ServerPrefix(const QString& host, int port = 0);
    // Writes the three values; `clearPassword` is enciphered with the configured pass phrase.
    // A server other than the one named until now clears `DatabaseFolder` (the folder where
    // that server kept the databases). False when the password cannot be enciphered or a value
    // cannot be written.
    static bool Write(const QString& serverPrefix, const QString& user,
                      const QString& clearPassword);
    // Writes `DatabaseServerAccount`: the account a Firebird server of this computer runs under
    // when it is not `firebird` (a server of the suite's own), which the programs then believe
    // at the far end of their connections besides root and `firebird`.
    static bool WriteServerAccount(const QString& account);
    // Writes `DatabaseServiceUser`: the Firebird user of the service's own, which the
    // workstation gives its rights on a site it creates, restores or upgrades.
    static bool WriteServiceUser(const QString& user);
    // Writes `DatabaseFolder`: the folder, as the server sees it, that holds the databases when
    // it is not the data folder (the suite's own instance keeps them in a folder of its account
    // alone, which no other account can change). Empty: the data folder.
    static bool WriteDatabaseFolder(const QString& folder);

    // The one place that composes where a database is: the server prefix, then the folder the
    // machine settings name (`DatabaseFolder`, read here) when they name a server and that
    // folder, else `dataFolder` as the caller gives it (the data folder, as the trial on the
    // embedded engine and a shared server keep it). `DatabaseLocation` ends with a separator
    // when it names the settings' folder; `DatabaseName` adds one between folder and file
    // where none is.
    static QString DatabaseLocation(const QString& serverPrefix, const QString& dataFolder);
    static QString DatabaseName(const QString& serverPrefix, const QString& dataFolder,
                                const QString& fileName);

    // The three values as stored (the password still enciphered), as the tray program and the
    // gateway read them: each value only when it exists, so that a missing one leaves what
    // the caller holds. False, with the reason, when the machine's settings cannot be read.
    struct Stored {
        QString serverPrefix;
        QString user;
        QString cipheredPassword;
    };
    static bool Read(Stored& stored, QString* reason = nullptr);
};

} // namespace tess
