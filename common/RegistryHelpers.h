#pragma once

#include <QString>

#include <optional>

namespace tess {

// True when the key exists under the per-machine root; false when not or when the test fails.
bool RegistryKeyExists(const QString& key);
// Write a value under the per-user root, creating the key; errors are swallowed.
void WriteRegistryString(const QString& key, const QString& name, const QString& text);
void WriteRegistryInteger(const QString& key, const QString& name, qint32 value);
// An integer value under the per-user root (spaces around it allowed); nothing when the value
// is missing or not a number.
std::optional<qint32> ReadRegistryInteger(const QString& key, const QString& name);
// The workstation always works on the databases of this computer.
bool IsNetworkMode();

// The key whose existence means the centralisation service is installed.
inline const QString ServiceRegistryKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Service_Tessaline");
// The key of the database settings.
inline const QString DatabaseRegistryKey = QStringLiteral("Software\\KORVAL\\TESSALINE\\Database");
// The key naming where the Firebird tools the programs run are installed.
inline const QString ToolsRegistryKey = QStringLiteral("Software\\KORVAL\\TESSALINE\\Tools");

} // namespace tess
