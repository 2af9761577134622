#pragma once

#include "common/CommandKey.h"

#include <QString>

namespace tess {

// The built-in controller key and access codes that a new site database takes as column
// defaults. They are machine settings (per-machine registry root, key `Key`) so that an
// installation can change them; the defaults are the values every controller leaves the factory
// with, so a default installation creates the same schema as always.
//
// Column defaults are DDL text and cannot be bound parameters, so every value is checked before
// it is written into the creation script; a value that fails its check falls back to its
// default.
class SiteSchemaSettings {
public:
    static constexpr const char* Key = CommandKey::MachineDefaultsKey;

    static constexpr const char* DefaultControllerKey = "Harbinger 596302";
    static constexpr const char* DefaultRemoteAccessCode = "596302";
    static constexpr const char* DefaultUserCode = "803417";
    static constexpr const char* DefaultCommandKey = CommandKey::Published;
    static constexpr const char* DefaultSiteCode = "7777";

    // Key text of the controller link cipher: `SEC_ENCRYPT` of `CENTRALES`, `ENCRYPT` of
    // `IDENTIFICATION` (registry value "ControllerKey").
    QString controllerKey = DefaultControllerKey;
    // Remote-access code: `CONFIG_COD_DIST` of `CENTRALES`, `COD_DISTANT` of `IDENTIFICATION`
    // (registry value "RemoteAccessCode").
    QString remoteAccessCode = DefaultRemoteAccessCode;
    // Log-in user code: `COD_UTIL` of `IDENTIFICATION` (registry value "UserCode").
    QString userCode = DefaultUserCode;
    // The default of `CLE_QUORVANE` of `CONNEXION` in the schema (registry value "CommandKey").
    // No row keeps it: a site's first row, and the rows of an upgraded site, get a key drawn
    // for them (`CommandKey::Draw`).
    QString commandKey = DefaultCommandKey;
    // Default site code: `CENT_COD_SITE` of a controller configured by the controller search,
    // the code it then carries in its event frames (registry value "SiteCode"). Not a column
    // default: every writer of a default site code reads it here.
    QString siteCode = DefaultSiteCode;

    // The factory values.
    static SiteSchemaSettings Defaults() { return SiteSchemaSettings(); }
    // The machine's values, each checked; a missing or invalid value gives its default.
    static SiteSchemaSettings FromRegistry();

    // This object with every invalid value replaced by its default.
    SiteSchemaSettings Validated() const;

    // 1 to 32 printable ASCII characters (space to tilde) without an apostrophe.
    static bool IsValidControllerKey(const QString& value);
    // 1 to 6 decimal digits (the login frame carries at most 6 characters).
    static bool IsValidAccessCode(const QString& value);
    // Exactly 16 decimal digits.
    static bool IsValidCommandKey(const QString& value);
    // Exactly 4 decimal digits.
    static bool IsValidSiteCode(const QString& value);
};

} // namespace tess
