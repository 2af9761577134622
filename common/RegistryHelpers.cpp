/*
 * Registry access in which the key test and the writes swallow exceptions; integers are stored as
 * decimal text and parsed again on reading.
 */
#include "common/RegistryHelpers.h"

#include "common/platform/Registry.h"

namespace tess {

bool RegistryKeyExists(const QString& key) {
    try {
        return Registry::KeyExists(Registry::Root::Machine, key);
    } catch (...) {
        return false;
    }
}

void WriteRegistryString(const QString& key, const QString& name, const QString& text) {
    try {
        Registry::WriteValue(Registry::Root::User, key, name, text);
    } catch (...) {
    }
}

void WriteRegistryInteger(const QString& key, const QString& name, qint32 value) {
    WriteRegistryString(key, name, QString::number(value));
}

std::optional<qint32> ReadRegistryInteger(const QString& key, const QString& name) {
    // Not wrapped in a try block like the functions above: what ReadValue throws reaches the
    // caller.
    const std::optional<QString> text = Registry::ReadValue(Registry::Root::User, key, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // " 42 " gives 42; an empty text, "4x" or a number beyond 32 bits clears `ok` and gives
    // nothing rather than 0.
    const qint32 value = text->trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

bool IsNetworkMode() {
    return false;
}

} // namespace tess
