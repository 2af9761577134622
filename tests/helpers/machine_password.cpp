// What any member of the group can do with the machine settings it reads: prints the database
// user and the deciphered password they hold (the pass phrase is in every program), one a line.
// For the installation test, run as a member. Exit 1 when the settings hold no password.
// Usage: machine_password
#include "common/DatabaseMachineSettings.h"
#include "common/PasswordCipher.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tess::DatabaseMachineSettings::Stored stored;
    if (!tess::DatabaseMachineSettings::Read(stored) || stored.cipheredPassword.isEmpty())
        return 1;
    std::printf("%s\n%s\n", stored.user.toLocal8Bit().constData(),
                tess::PasswordCipher().Decrypt(stored.cipheredPassword).toLocal8Bit().constData());
    return 0;
}
