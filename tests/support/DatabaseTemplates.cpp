/*
 * Makes database files once, keeps them on disk and hands out copies. Template derives a folder
 * from the program file and the kind, looks in a map of this process, and otherwise takes the
 * folder's lock file and either reads the `ready` file or lets MakeTemplate run the caller's
 * maker. The `ready` file is written last, so its presence means a finished template. The
 * forced-writes switch is shared by the whole process and goes into the folder name, so it has to
 * be set before Template is called.
 */
#include "tests/support/DatabaseTemplates.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/WholeFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <ibase.h>

#include <map>

namespace tess::test {

namespace {

// Its content is the database's file name without a folder; Template joins it to the folder again.
constexpr const char* ReadyFile = "ready";

// An empty path means failure. A finished outcome is stored in Template's map as it is.
struct Made {
    QString path;
    QString error;
};

bool keepForcedWrites = false;

QString ProgramFile() {
    // applicationFilePath() needs an application object; without one the Linux link to the running
    // program gives the same answer.
    return QCoreApplication::instance()
               ? QCoreApplication::applicationFilePath()
               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// `test-templates/<program>-<hash of the program file's path, size and time>`.
QString ProgramFolder() {
    const QFileInfo program(ProgramFile());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(program.absoluteFilePath().toUtf8());
    hash.addData(QByteArray::number(program.size()));
    hash.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
    return program.absolutePath() + QStringLiteral("/test-templates/") + program.fileName() + '-' +
           QString::fromLatin1(hash.result().toHex().left(16));
}

// Removes what earlier builds of this program left (once per process).
void RemoveEarlierBuilds(const QString& programFolder) {
    static bool done = false;
    if (done)
        return;
    done = true;
    const QFileInfo current(programFolder);
    const QString prefix = QFileInfo(ProgramFile()).fileName() + '-';
    const QStringList names =
        current.dir().entryList({prefix + '*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (name != current.fileName())
            QDir(current.dir().filePath(name)).removeRecursively();
}

QString KindFolderName(const QString& kind, const QStringList& inputs) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(kind.toUtf8());
    // Templates with and without forced writes get different folders, so a process that keeps them
    // never picks up one made without.
    hash.addData(keepForcedWrites ? "forced" : "async");
    for (const QString& input : inputs) {
        QFile file(input);
        hash.addData(input.toUtf8());
        // An input that cannot be opened adds only its path to the hash.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Makes the template in `folder` (emptied first: a maker that died leaves its half-made files)
// and marks it ready with the file's name.
Made MakeTemplate(const QString& folder, const DatabaseTemplates::Maker& make) {
    Made result;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("could not make the template folder ") + folder;
        return result;
    }
    result.path = make(folder, result.error);
    // No `ready` file is written on this path, so a later process makes the template again.
    if (result.path.isEmpty())
        return result;
    if (!keepForcedWrites && !DatabaseTemplates::TurnOffForcedWrites(result.path, result.error)) {
        result.path.clear();
        return result;
    }
    QString reason;
    // This must stay the last step: if the process dies earlier, the folder has no `ready` file
    // and the next maker empties it.
    if (!WholeFile::Save(QDir(folder).filePath(ReadyFile),
                         QFileInfo(result.path).fileName().toUtf8(), reason)) {
        result.error = QStringLiteral("could not mark the template ready in ") + folder +
                       QStringLiteral(": ") + reason;
        result.path.clear();
    }
    return result;
}

QString StatusText(const ISC_STATUS* status) {
    char buffer[512];
    const ISC_STATUS* p = status;
    QStringList lines;
    // Each call writes one message and moves `p` to the next; zero means that none are left.
    while (fb_interpret(buffer, sizeof buffer, &p))
        lines << QString::fromLocal8Bit(buffer);
    return lines.join('\n');
}

// A parameter is a tag byte, a length byte and the value, so a value may have at most 255 bytes. A
// three-letter value `abc` becomes tag, 3, a, b, c.
void AddText(QByteArray& dpb, char tag, const QByteArray& value) {
    dpb.append(tag);
    dpb.append(char(value.size()));
    dpb.append(value);
}

} // namespace

QString DatabaseTemplates::Template(const QString& kind, const Maker& make, QString& error,
                                    const QStringList& inputs) {
    // A failure is kept too, so that a broken maker does not run again for every test.
    static std::map<QString, Made> made;
    const QString programFolder = ProgramFolder();
    const QString folder = programFolder + '/' + KindFolderName(kind, inputs);
    // The folder is the key, so a changed input or forced-writes setting leads to a new entry even
    // within one process.
    auto found = made.find(folder);
    if (found == made.end()) {
        Made result;
        // The lock file lies in this folder, which must therefore exist before locking.
        if (!QDir().mkpath(programFolder)) {
            result.error = QStringLiteral("could not make the template folder ") + programFolder;
        } else {
            RemoveEarlierBuilds(programFolder);
            // The owner's process id tells a dead maker's lock; age does not (making may be
            // slow on a busy machine).
            QLockFile lock(folder + QStringLiteral(".lock"));
            lock.setStaleLockTime(0);
            if (!lock.lock()) {
                result.error = QStringLiteral("could not lock ") + lock.fileName();
            } else {
                // Looked at only under the lock: another process may have finished the template
                // while this one waited.
                QFile ready(QDir(folder).filePath(ReadyFile));
                if (ready.open(QIODevice::ReadOnly))
                    result.path = QDir(folder).filePath(QString::fromUtf8(ready.readAll()));
                else
                    result = MakeTemplate(folder, make);
            }
        }
        found = made.emplace(folder, result).first;
    }
    error = found->second.error;
    return found->second.path;
}

void DatabaseTemplates::KeepForcedWrites(bool keep) {
    keepForcedWrites = keep;
}

bool DatabaseTemplates::CopyTo(const QString& templatePath, const QString& target, QString& error) {
    // QFile::copy does not overwrite, so an existing target makes this fail.
    if (!QFile::copy(templatePath, target)) {
        error = QStringLiteral("could not copy %1 to %2").arg(templatePath, target);
        return false;
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool DatabaseTemplates::TurnOffForcedWrites(const QString& path, QString& error) {
    FirebirdEnvironment::Prepare();
    QByteArray dpb(1, char(isc_dpb_version1));
    AddText(dpb, isc_dpb_user_name, User);
    AddText(dpb, isc_dpb_password, Password);
    // The one zero byte means off. The engine stores the setting in the database header on
    // attaching, so attaching and detaching is all that is needed.
    AddText(dpb, isc_dpb_force_write, QByteArray(1, '\0'));
    const QByteArray file = path.toUtf8();
    ISC_STATUS_ARRAY status{};
    // The handle has to be zero before attaching.
    isc_db_handle handle = 0;
    if (isc_attach_database(status, static_cast<short>(file.size()), file.constData(), &handle,
                            static_cast<short>(dpb.size()), dpb.constData())) {
        error = StatusText(status);
        return false;
    }
    isc_detach_database(status, &handle);
    return true;
}

} // namespace tess::test
