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

bool IsNetworkMode() {
    return false;
}

} // namespace tess
