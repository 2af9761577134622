/*
 * Reads the machine's schema settings from the registry and makes them fit to be written into DDL
 * text. `FromRegistry` fills an object field by field, then passes it through `Validated`, which
 * applies the static checks and returns a corrected copy. The checks keep no state, so they can be
 * called in any order.
 */
#include "workstation/sitedb/SiteSchemaSettings.h"

#include "common/platform/Registry.h"

namespace tess {

namespace {

// Empty text passes, so callers must test the length themselves. The range comparison also refuses
// non-ASCII digits, which `QChar::isDigit` would accept.
bool AllDigits(const QString& value) {
    for (const QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool SiteSchemaSettings::IsValidControllerKey(const QString& value) {
    if (value.isEmpty() || value.size() > 32)
        return false;
    // An apostrophe would end the quoted SQL literal that holds the key.
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == QLatin1Char('\''))
            return false;
    return true;
}

bool SiteSchemaSettings::IsValidAccessCode(const QString& value) {
    return !value.isEmpty() && value.size() <= 6 && AllDigits(value);
}

bool SiteSchemaSettings::IsValidCommandKey(const QString& value) {
    return value.size() == 16 && AllDigits(value);
}

bool SiteSchemaSettings::IsValidSiteCode(const QString& value) {
    return value.size() == 4 && AllDigits(value);
}

SiteSchemaSettings SiteSchemaSettings::Validated() const {
    SiteSchemaSettings result = *this;
    // Each field is judged alone: a site code of "123" fails the length test and becomes "7777",
    // while the other fields keep their values.
    if (!IsValidControllerKey(result.controllerKey))
        result.controllerKey = DefaultControllerKey;
    if (!IsValidAccessCode(result.remoteAccessCode))
        result.remoteAccessCode = DefaultRemoteAccessCode;
    if (!IsValidAccessCode(result.userCode))
        result.userCode = DefaultUserCode;
    if (!IsValidCommandKey(result.commandKey))
        result.commandKey = DefaultCommandKey;
    if (!IsValidSiteCode(result.siteCode))
        result.siteCode = DefaultSiteCode;
    return result;
}

SiteSchemaSettings SiteSchemaSettings::FromRegistry() {
    const auto read = [](const char* name, const char* fallback) {
        return Registry::ReadString(Registry::Root::Machine, QLatin1String(Key),
                                    QLatin1String(name), QLatin1String(fallback));
    };
    SiteSchemaSettings settings;
    settings.controllerKey = read("ControllerKey", DefaultControllerKey);
    settings.remoteAccessCode = read("RemoteAccessCode", DefaultRemoteAccessCode);
    settings.userCode = read("UserCode", DefaultUserCode);
    settings.commandKey = read("CommandKey", DefaultCommandKey);
    settings.siteCode = read("SiteCode", DefaultSiteCode);
    return settings.Validated();
}

} // namespace tess
