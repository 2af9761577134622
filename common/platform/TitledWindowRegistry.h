#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

// Stands for the search of top-level windows by title: a program that owns a window with a
// well-known title ("Tessaline serveur centralisation") registers itself under that title (a pid
// file in the account's runtime folder, PrivateFolder: never through a link, never a pipe or a
// device); another program finds and ends the owners through it. A pid is ended only when it
// runs as this account and its executable is one of the suite's programs named by the caller.
class TitledWindowRegistry {
public:
    // Registers the running process under the title; the entry goes when the process ends or
    // calls Unregister.
    static bool Register(const QString& title);
    static void Unregister(const QString& title);

    // The live processes registered under the title (stale entries are removed).
    static QList<qint64> Owners(const QString& title);
    // The live registered owners whose executable file name is one of the given names. An entry
    // whose pid now belongs to another program (a crash, then the pid reused) is removed: it
    // names no owner of the title (the caller's own entry stays).
    static QList<qint64> Owners(const QString& title, const QStringList& executableNames);

    // Ends every registered owner of the title that runs as this account and whose executable
    // file name is one of the given names (SIGTERM, then SIGKILL after waitMs), through a
    // descriptor of the process (pidfd), waiting at most waitMs for each. Returns the number ended;
    // never loops forever: an owner that cannot be ended is left and the call returns.
    static int EndOwners(const QString& title, const QStringList& executableNames, int waitMs);

    static QString EntryFile(const QString& title, qint64 pid);
    // Whether the process runs as this account (all its user ids) and its executable's file
    // name is one of the given names.
    static bool IsOurs(qint64 pid, const QStringList& executableNames);
    // The file name of the process's executable; a program file replaced or removed while it
    // runs keeps its name.
    static QString ExecutableName(qint64 pid);
};

} // namespace tess
