/*
 * Reads and writes the two settings roots, loading the root's INI file afresh in each call that
 * needs it, so that nothing is kept in memory between calls. Keys are found by going through the
 * file's sections and comparing their normalised names without regard to case. The methods that
 * change a root take its lock, load, change and save, in that order, and give up before saving
 * when the load fails.
 */
#include "common/platform/Registry.h"

#include "common/platform/IniFile.h"
#include "common/platform/SettingsFileLock.h"

#include <QDir>
#include <QProcessEnvironment>

namespace tess {

namespace {

// `key` must already be normalised; only the candidate is normalised here. The separator added
// before the prefix test keeps siblings apart: for `A\B`, `a\b` and `A\B\C` match but `A\BC` does
// not.
bool IsSameOrBelow(const QString& candidate, const QString& key) {
    const QString c = Registry::NormaliseKey(candidate);
    return c.compare(key, Qt::CaseInsensitive) == 0 ||
           c.startsWith(key + '\\', Qt::CaseInsensitive);
}

// The machine root holds the enciphered database password (DatabasePass), whatever program
// writes it first.
bool HoldsSecrets(Registry::Root root) {
    return root == Registry::Root::Machine;
}

} // namespace

QString Registry::RootFile(Root root) {
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString moved = env.value("TESSALINE_REGISTRY_DIR");
    // A variable set to an empty string counts as not set, as does XDG_CONFIG_HOME below.
    if (!moved.isEmpty())
        return QDir(moved).filePath(root == Root::Machine ? "machine.ini" : "user.ini");
    if (root == Root::Machine)
        return QStringLiteral("/etc/tessaline/registry.ini");
    QString config = env.value("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + "/.config";
    return config + "/tessaline/registry.ini";
}

// `/Software/KORVAL/` becomes `Software\KORVAL`. Letter case and doubled separators inside the
// path stay as they are, so callers still have to compare without regard to case.
QString Registry::NormaliseKey(const QString& key) {
    QString k = key;
    k.replace('/', '\\');
    while (k.endsWith('\\'))
        k.chop(1);
    while (k.startsWith('\\'))
        k.remove(0, 1);
    return k;
}

bool Registry::IsReadable(Root root, QString* reason) {
    IniFile ini(RootFile(root));
    if (ini.Load())
        return true;
    if (reason)
        *reason = ini.Path() + QStringLiteral(" : ") + ini.Problem();
    return false;
}

bool Registry::KeyExists(Root root, const QString& key) {
    IniFile ini(RootFile(root));
    if (!ini.Load())
        return false;
    const QString wanted = NormaliseKey(key);
    for (const QString& section : ini.Sections())
        if (IsSameOrBelow(section, wanted))
            return true;
    return false;
}

std::optional<QString> Registry::ReadValue(Root root, const QString& key, const QString& name) {
    IniFile ini(RootFile(root));
    if (!ini.Load())
        return std::nullopt;
    const QString wanted = NormaliseKey(key);
    // When several sections match the key, the search goes on to the first one that holds the
    // name.
    for (const QString& section : ini.Sections())
        if (NormaliseKey(section).compare(wanted, Qt::CaseInsensitive) == 0 &&
            ini.HasKey(section, name))
            return ini.ReadString(section, name);
    return std::nullopt;
}

QString Registry::ReadString(Root root, const QString& key, const QString& name,
                             const QString& defaultValue) {
    // The default stands in for a missing value and for a root that cannot be read alike;
    // IsReadable tells the two apart.
    return ReadValue(root, key, name).value_or(defaultValue);
}

bool Registry::WriteValue(Root root, const QString& key, const QString& name,
                          const QString& value) {
    return WriteValues(root, key, {{name, value}});
}

bool Registry::WriteValues(Root root, const QString& key,
                           const QList<std::pair<QString, QString>>& values) {
    const QString file = RootFile(root);
    // Writers of one root serialise, so that two programs never lose each other's write.
    SettingsFileLock lock(file);
    // Loaded only once the lock is held: a copy read earlier could lack another program's write,
    // and saving it would undo that write.
    IniFile ini(file);
    ini.SetHoldsSecrets(HoldsSecrets(root));
    if (!ini.Load())
        return false;
    QString section = NormaliseKey(key);
    // Takes over the spelling already in the file, so that writing to `software\korval` goes into
    // an existing `Software\KORVAL` instead of adding a second section for the same key.
    for (const QString& existing : ini.Sections())
        if (NormaliseKey(existing).compare(section, Qt::CaseInsensitive) == 0)
            section = existing;
    for (const auto& [name, value] : values)
        ini.WriteString(section, name, value);
    return ini.Save();
}

bool Registry::CreateKey(Root root, const QString& key) {
    // A key that exists only through one below it counts too: with `A\B` in the file, creating `A`
    // writes nothing.
    if (KeyExists(root, key))
        return true;
    const QString file = RootFile(root);
    // Writers of one root serialise, so that two programs never lose each other's write.
    SettingsFileLock lock(file);
    IniFile ini(file);
    ini.SetHoldsSecrets(HoldsSecrets(root));
    if (!ini.Load())
        return false;
    // An empty section is a key without values.
    ini.WriteString(NormaliseKey(key), QStringLiteral("@"), QString());
    ini.DeleteKey(NormaliseKey(key), QStringLiteral("@"));
    return ini.Save();
}

bool Registry::DeleteKey(Root root, const QString& key) {
    const QString file = RootFile(root);
    // Writers of one root serialise, so that two programs never lose each other's write.
    SettingsFileLock lock(file);
    IniFile ini(file);
    ini.SetHoldsSecrets(HoldsSecrets(root));
    if (!ini.Load())
        return false;
    const QString wanted = NormaliseKey(key);
    // Sections are erased under the name the file gives them, not the normalised one. When none
    // matches, the file is still saved and the result is that of the save.
    for (const QString& section : ini.Sections())
        if (IsSameOrBelow(section, wanted))
            ini.EraseSection(section);
    return ini.Save();
}

} // namespace tess
