/*
 * Keeps a user name and an enciphered password in one ini file, whose path is worked out again at
 * each call. Read and Write use the same section and names, and both report failure by returning
 * false.
 */
#include "common/ServiceDatabaseLogin.h"

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/IniFile.h"

#include <QDir>
#include <QFile>

namespace tess {

namespace {

const QString UserName = QStringLiteral("DatabaseUser");
const QString PasswordName = QStringLiteral("DatabasePass");

} // namespace

QString ServiceDatabaseLogin::File() {
    const QString moved = qEnvironmentVariable("TESSALINE_REGISTRY_DIR");
    return QDir(moved.isEmpty() ? QStringLiteral("/etc/tessaline") : moved)
        .filePath(QStringLiteral("service/login.ini"));
}

bool ServiceDatabaseLogin::Read(QString& user, QString& cipheredPassword) {
    if (!QFile::exists(File()))
        return false;
    IniFile ini(File());
    if (!ini.Load() || !ini.HasKey(DatabaseRegistryKey, UserName) ||
        !ini.HasKey(DatabaseRegistryKey, PasswordName))
        return false;
    const QString storedUser = ini.ReadString(DatabaseRegistryKey, UserName);
    if (storedUser.isEmpty())
        return false;
    // Assigned only after the last check, so a failed read leaves both of the caller's values
    // alone. The password goes out still enciphered.
    user = storedUser;
    cipheredPassword = ini.ReadString(DatabaseRegistryKey, PasswordName);
    return true;
}

bool ServiceDatabaseLogin::Write(const QString& user, const QString& clearPassword) {
    // Enciphered in place, hence the copy. This comes before the file is touched, so a failure
    // here leaves the stored login as it was.
    QString password = clearPassword;
    if (user.isEmpty() || !PasswordCipher().EncryptPassword(password))
        return false;
    IniFile ini(File());
    // Not a file of the group's secrets (0640 to tessaline): its writer's alone.
    ini.SetOwnerOnly(true);
    // The result is not tested: a first write has no file to load.
    ini.Load();
    ini.WriteString(DatabaseRegistryKey, UserName, user);
    ini.WriteString(DatabaseRegistryKey, PasswordName, password);
    return ini.Save();
}

} // namespace tess
