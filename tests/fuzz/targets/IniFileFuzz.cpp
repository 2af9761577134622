// A settings file (Tessaline.ini and the programs' other INI files): its text taken in, every
// key read back, a key written, and the text given back.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "common/platform/IniFile.h"

namespace tess::fuzz {

int IniFile(const std::uint8_t* data, std::size_t size) {
    tess::IniFile file(QString{});
    file.Parse(QString::fromUtf8(Bytes(data, size)));
    for (const QString& section : file.Sections()) {
        file.HasSection(section);
        for (const QString& key : file.Keys(section)) {
            file.HasKey(section, key);
            file.ReadString(section, key);
        }
    }
    file.WriteString(QStringLiteral("Centralisation"), QStringLiteral("StrLangue"),
                     QStringLiteral("FRA"));
    // What is written back reads back the same.
    tess::IniFile again(QString{});
    again.Parse(file.Text());
    if (again.ReadString(QStringLiteral("Centralisation"), QStringLiteral("StrLangue")) !=
        QLatin1String("FRA"))
        __builtin_trap();
    return 0;
}

} // namespace tess::fuzz
