#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tess::test {

// Databases made once per test program and copied for each test. Making a database (the site
// schema script, the application database's installation) costs far more than copying its
// file, and a copy holds exactly what the making left, so a fixture asks for the template of
// its kind and copies it into its own folder.
//
// CTest runs every test in a process of its own, so the templates are kept beside the test
// program (`test-templates/` in its folder), under a name drawn from the program file (its
// path, size and time) and the kind: a rebuilt program makes its templates again, and the
// templates of its earlier builds are removed. A lock file lets the first of the program's
// processes that needs a kind make it while the others wait.
//
// Templates are written without forced writes (the operating system flushes the file when it
// likes): a test database needs no durability across a power cut, and every synchronous page
// write it skips is time saved. This is a choice of the tests only; the programs create their
// databases with Firebird's defaults, and a benchmark, which must time what the programs do,
// keeps them (KeepForcedWrites).
class DatabaseTemplates {
public:
    static constexpr const char* User = "SYSDBA";
    static constexpr const char* Password = "masterkey";

    // Makes a database file in the given empty folder; returns its path, or an empty string
    // with a message in `error`.
    using Maker = std::function<QString(const QString& folder, QString& error)>;

    // The template of `kind`, made by `make` the first time a process of this test program
    // asks for it; an empty string with a message in `error` when the making failed. `inputs`
    // are files the making reads besides the program itself (a script): their contents are part
    // of the template's name, so that a changed script makes a new template.
    static QString Template(const QString& kind, const Maker& make, QString& error,
                            const QStringList& inputs = {});

    // Copies a template to `target` (a file that must not exist yet), writable by its owner.
    static bool CopyTo(const QString& templatePath, const QString& target, QString& error);

    // Whether templates made from now on keep forced writes (default: no).
    static void KeepForcedWrites(bool keep);

    // Turns forced writes off in a database's header, the way `gfix -write async` does; no
    // other attachment may be open.
    static bool TurnOffForcedWrites(const QString& path, QString& error);
};

} // namespace tess::test
