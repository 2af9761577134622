#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tess {

// The "registry" of the installation: two roots, per machine and per user, each an INI file
// whose sections are the Windows key paths (`Software\KORVAL\TESSALINE\Database`) and whose
// keys are the value names. The machine root is /etc/tessaline/registry.ini, the user root
// $XDG_CONFIG_HOME/tessaline/registry.ini (default ~/.config); TESSALINE_REGISTRY_DIR moves
// both into one folder (machine.ini and user.ini), which is how tests isolate themselves.
// Key paths compare without regard to letter case or a trailing separator, as on Windows.
class Registry {
public:
    enum class Root { Machine, User };

    static QString RootFile(Root root);

    // False when the root exists but cannot be read (its values then all read as absent);
    // `reason` then names the file and the system's reason.
    static bool IsReadable(Root root, QString* reason = nullptr);

    // True when the key, or a key below it, exists.
    static bool KeyExists(Root root, const QString& key);
    static std::optional<QString> ReadValue(Root root, const QString& key, const QString& name);
    static QString ReadString(Root root, const QString& key, const QString& name,
                              const QString& defaultValue = QString());
    // Creates the key when missing; false when the root cannot be written.
    static bool WriteValue(Root root, const QString& key, const QString& name,
                           const QString& value);
    // Several values of one key in one write of the root: all of them are written or none, so
    // that values that only make sense together never stand half changed.
    static bool WriteValues(Root root, const QString& key,
                            const QList<std::pair<QString, QString>>& values);
    static bool CreateKey(Root root, const QString& key);
    // Removes the key and every key below it.
    static bool DeleteKey(Root root, const QString& key);

    static QString NormaliseKey(const QString& key);
};

} // namespace tess
