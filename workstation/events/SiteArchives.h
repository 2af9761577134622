#pragma once

#include "workstation/core/SiteArchiveActions.h"
#include "workstation/sitedb/SiteConnectionSettings.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tess {

class MessageSink;
class SiteDialogs;
class SiteLifeCycle;
class SiteLifeCycleHost;
class TdmApplication;
class TdmSite;

// Site archives: the open site's database written into a ".arc" file by Firebird's `gbak`,
// and such a file restored as a new site database. A restored site is known again by the name
// and creation time in its own SITES row: unlisted, it is added; listed, the operator chooses to
// add it beside the listed one or to put it in place of that one, which keeps its ID_SITE, gets
// the new file and loses its old database, the centralisation service being stopped and pointed
// at the new file when it served the old one.
//
// `gbak` gets the database user and password through its environment (ISC_USER,
// ISC_PASSWORD), never on its command line, where any user of the machine could read them. It
// runs behind the Firebird server's gate (`DatabaseAttachment::GuardTool`): not started while
// another account holds the server's port or nothing listens on it, and stopped as soon as one
// of its own connections to that port leads to another account; the failure then shows the
// gate's line.
class SiteArchives : public SiteArchiveActions {
public:
    // The machine setting naming the `gbak` program; without it the one beside the program is
    // used, else the one on the PATH.
    static inline const QString ToolsRegistryKey =
        QStringLiteral("Software\\KORVAL\\TESSALINE\\Tools");
    static inline const QString GbakValueName = QStringLiteral("Gbak");

    // The home window's hidden texts used here.
    static constexpr int TextImportDone = 14;
    static constexpr int TextImportError = 15;
    static constexpr int TextExportDone = 16;
    // lstTextes used here.
    static constexpr int TextDatabaseAccessError = 36;
    static constexpr int TextImportFailed = 37;
    static constexpr int TextInvalidArchive = 38;
    static constexpr int TextApplicationDatabaseError = 39;
    static constexpr int TextExportFailed = 40;
    static constexpr int TextSiteConnectionFailed = 53;
    static constexpr int TextSiteDeleteFailed = 55;
    static constexpr int TextSiteInUse = 56;

    // How an import ended, for the caller and the tests.
    enum class ImportOutcome { Added, Replaced, Cancelled, Failed };

    // The file dialogs; an empty answer is a cancel. Tests answer in their place.
    struct FileChooser {
        // `suggestedName` is the open site's name.
        std::function<QString(QWidget* owner, const QString& folder, const QString& suggestedName)>
            chooseExportFile;
        std::function<QString(QWidget* owner, const QString& folder)> chooseImportFile;
        // The save and open dialogs of the desktop, in the documents folder.
        static FileChooser Dialogs();
    };

    // Everything given outlives the archives. `lifeCycle` and `host` are the home window's.
    SiteArchives(TdmApplication& application, TdmSite& site, SiteLifeCycle& lifeCycle,
                 SiteLifeCycleHost& host, SiteDialogs& dialogs, MessageSink& messages);

    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    // Tile "Exporter" (a site is open): the save dialog, then `ExportSiteTo`.
    void ExportSite() override;
    // Tile "Importer" (no site open): the open dialog, then `ImportSiteFrom`.
    void ImportSite() override;

    // Writes the open site's database into `archivePath` and says how it went. The site's
    // connections are closed for the backup and open again afterwards. True when written.
    bool ExportSiteTo(const QString& archivePath);
    // Restores `archivePath` as a new site database and lists it; says how it went. Every
    // failure is shown; a restored database that does not end up in the list is dropped.
    ImportOutcome ImportSiteFrom(const QString& archivePath);

    // --- the tool

    // The `gbak` to run: the machine setting, else `programFolder`/gbak when it exists, else the
    // one on the PATH, else the bare name (which then fails to start).
    static QString LocateGbak(const QString& programFolder);
    static QString GbakProgram();
    // Argument lists, each path one argument whatever it holds.
    static QStringList BackupArguments(const QString& databasePath, const QString& archivePath);
    static QStringList RestoreArguments(const QString& archivePath, const QString& databasePath);
    // The credentials as the Firebird client reads them from its environment.
    static QProcessEnvironment GbakEnvironment(const QString& user, const QString& password);

private:
    // The machine's database settings with the password deciphered.
    SiteConnectionSettings DatabaseSettings() const;
    // Runs `gbak` behind the Firebird server's gate; `refusal` holds the gate's line when the
    // tool was not started or was stopped for the server's account.
    bool RunGbak(const QStringList& arguments, const SiteConnectionSettings& settings,
                 QString& refusal) const;
    // Before a backup into `archivePath`: a file already there is renamed beside it, its new
    // path in `earlier` (empty when there was none). False when it cannot be moved: the backup
    // does not run then.
    static bool MoveEarlierArchiveAside(const QString& archivePath, QString& earlier);
    // After the backup: a written archive drops the earlier one; a failed one is removed and the
    // earlier archive gets its name back.
    static void SettleArchive(const QString& archivePath, const QString& earlier, bool written);
    // Adds the restored site to the list; throws with lstTextes 39 when it cannot.
    void AddRestoredSite(const QString& name, const QString& databaseFile,
                         const QDateTime& creation);
    // Puts the restored database in place of the listed site's.
    void ReplaceListedSite(qint32 listedId, const QString& listedFile, const QString& newFile);
    void DropRestoredDatabase(const QString& databaseFile);

    TdmApplication& application_;
    TdmSite& site_;
    SiteLifeCycle& lifeCycle_;
    SiteLifeCycleHost& host_;
    SiteDialogs& dialogs_;
    MessageSink& messages_;
    FileChooser chooser_ = FileChooser::Dialogs();
};

} // namespace tess
