#include "workstation/events/SiteArchives.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/JoiningTransaction.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/platform/ProcessRunner.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteDialogs.h"
#include "workstation/core/SiteLifeCycle.h"
#include "workstation/core/SiteLifeCycleHost.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/events/TdmSiteDatabaseActions.h"
#include "workstation/sitedb/ApplicationSiteSettings.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QStandardPaths>

namespace tess {

namespace {

const QString ArchiveFilter = QStringLiteral("Archive site (*.arc)");

// The wait cursor for the length of a step, put back on every way out.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Release(); }
    void Release() {
        if (!shown_)
            return;
        shown_ = false;
        QGuiApplication::restoreOverrideCursor();
    }

private:
    bool shown_ = true;
};

[[noreturn]] void Fail(int textIndex) {
    throw TessalineError(MessageTable::Textes(textIndex));
}

// The same, with the reason on a line of its own when there is one.
[[noreturn]] void Fail(int textIndex, const QString& reason) {
    if (reason.isEmpty())
        Fail(textIndex);
    throw TessalineError(MessageTable::Textes(textIndex) + QStringLiteral("\n") + reason);
}

// The bare file name of a drawn path (a location, which may carry a server prefix, then the
// name): what SITES.BASE stores.
QString FileNameOf(const QString& path) {
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

SiteArchives::FileChooser SiteArchives::FileChooser::Dialogs() {
    FileChooser chooser;
    chooser.chooseExportFile = [](QWidget* owner, const QString& folder,
                                  const QString& suggestedName) {
        QFileDialog dialog(owner, QStringLiteral("Exporter un site"),
                           folder + QLatin1Char('/') + suggestedName, ArchiveFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("arc"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    chooser.chooseImportFile = [](QWidget* owner, const QString& folder) {
        QFileDialog dialog(owner, QStringLiteral("Importer un site"), folder, ArchiveFilter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("arc"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    return chooser;
}

SiteArchives::SiteArchives(TdmApplication& application, TdmSite& site, SiteLifeCycle& lifeCycle,
                           SiteLifeCycleHost& host, SiteDialogs& dialogs, MessageSink& messages)
    : application_(application), site_(site), lifeCycle_(lifeCycle), host_(host), dialogs_(dialogs),
      messages_(messages) {}

// ---------------------------------------------------------------------------------- export

void SiteArchives::ExportSite() {
    const Session* session = application_.CurrentSession();
    if (!session || !session->GetSiteDefinition())
        return;
    const QString archive = chooser_.chooseExportFile(host_.HostWindow(), UserDocumentsFolder(),
                                                      session->GetSiteDefinition()->GetName());
    if (archive.isEmpty())
        return;
    ExportSiteTo(archive);
}

bool SiteArchives::ExportSiteTo(const QString& archivePath) {
    const Session* session = application_.CurrentSession();
    if (!session || !session->GetSiteDefinition())
        return false;
    const QString databaseFile = session->GetSiteDefinition()->GetPath();
    WaitCursor wait;
    bool written = false;
    bool ran = false;
    // An archive already under the chosen name waits aside until the new one is whole: gbak
    // truncates its output first, and a backup that fails half-way would leave a broken archive
    // in place of the good one.
    QString earlier;
    bool started = false;
    // The gate's line when the server's port or the tool's connection was another account's.
    QString refusal;
    try {
        if (site_.IsSiteOpen())
            site_.CloseSite();
        const SiteConnectionSettings settings = DatabaseSettings();
        if (MoveEarlierArchiveAside(archivePath, earlier)) {
            started = true;
            written = RunGbak(
                BackupArguments(SiteDatabaseFiles::SitePath(settings.location, databaseFile),
                                archivePath),
                settings, refusal);
        }
        ran = true;
    } catch (const std::exception& e) {
        // Told as failed, with what failed; the site below is still opened again.
        ran = true;
        refusal = ExceptionChain(e).join(QLatin1Char('\n'));
    } catch (...) {
        ran = true;
    }
    if (started)
        SettleArchive(archivePath, earlier, written);
    // The site stays open in the session: its connections must serve it again, or every window
    // of the site would fail from now on.
    const bool reopened = site_.IsSiteOpen() || site_.OpenSite(databaseFile) == 1;
    wait.Release();
    if (ran) {
        if (written)
            messages_.Information(host_.HostText(TextExportDone));
        else
            messages_.Error(MessageTable::Textes(TextExportFailed) +
                            (refusal.isEmpty() ? QString() : QStringLiteral("\n") + refusal));
    }
    if (!reopened)
        messages_.Error(MessageTable::Textes(TextSiteConnectionFailed));
    return written;
}

bool SiteArchives::MoveEarlierArchiveAside(const QString& archivePath, QString& earlier) {
    earlier.clear();
    if (!QFileInfo::exists(archivePath))
        return true;
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString aside = archivePath + QStringLiteral(".old%1").arg(attempt);
        if (QFileInfo::exists(aside))
            continue;
        if (!QFile::rename(archivePath, aside))
            return false;
        earlier = aside;
        return true;
    }
    return false;
}

void SiteArchives::SettleArchive(const QString& archivePath, const QString& earlier, bool written) {
    if (written) {
        if (!earlier.isEmpty())
            QFile::remove(earlier);
        return;
    }
    // What a failed gbak wrote is no archive; the earlier one takes its name back.
    QFile::remove(archivePath);
    if (!earlier.isEmpty())
        QFile::rename(earlier, archivePath);
}

// ---------------------------------------------------------------------------------- import

void SiteArchives::ImportSite() {
    const Session* session = application_.CurrentSession();
    if (session && session->GetSiteDefinition())
        return;
    const QString archive = chooser_.chooseImportFile(host_.HostWindow(), UserDocumentsFolder());
    if (archive.isEmpty())
        return;
    ImportSiteFrom(archive);
}

SiteArchives::ImportOutcome SiteArchives::ImportSiteFrom(const QString& archivePath) {
    WaitCursor wait;
    // The restored database while it is not yet in the list: dropped on every way out.
    QString restored;
    try {
        QString newPath;
        if (!site_.DrawNewSiteFileName(newPath))
            Fail(TextDatabaseAccessError);
        const SiteConnectionSettings settings = DatabaseSettings();
        // The drawn name was free: whatever gbak leaves there is this import's. A restore that
        // fails part way (an archive cut short) has already created the database.
        restored = FileNameOf(newPath);
        QString refusal;
        if (!RunGbak(RestoreArguments(archivePath, newPath), settings, refusal)) {
            if (!refusal.isEmpty())
                throw TessalineError(MessageTable::Textes(TextImportFailed) + QStringLiteral("\n") +
                                     refusal);
            Fail(TextImportFailed);
        }

        if (site_.OpenSite(restored) != 1)
            Fail(TextInvalidArchive);
        QString name;
        QDateTime creation;
        const bool identified = site_.ReadSiteRecord(name, creation) == 1;
        // No site is open in the session: the module keeps no connection of its own.
        site_.CloseSite();
        if (!identified)
            Fail(TextInvalidArchive);

        QString listedFile;
        const qint32 listedId = application_.FindSite(listedFile, name, creation);
        ImportOutcome outcome = ImportOutcome::Added;
        if (listedId == 0) {
            AddRestoredSite(name, restored, creation);
        } else {
            switch (dialogs_.ShowImportWarning(host_.HostWindow())) {
            case ImportWarningChoice::Cancelled:
                DropRestoredDatabase(restored);
                return ImportOutcome::Cancelled;
            case ImportWarningChoice::AddAsAnotherSite:
                AddRestoredSite(name, restored, creation);
                break;
            case ImportWarningChoice::ReplaceExisting:
                ReplaceListedSite(listedId, listedFile, restored);
                outcome = ImportOutcome::Replaced;
                break;
            }
        }
        restored.clear();
        wait.Release();
        messages_.Information(host_.HostText(TextImportDone));
        return outcome;
    } catch (const std::exception& e) {
        // A database the list does not name would stay on the disk for ever.
        if (!restored.isEmpty())
            DropRestoredDatabase(restored);
        wait.Release();
        // The first message that says something: an error without one still tells that the
        // import failed, never an empty line after the colon.
        QString reason = MessageTable::Textes(TextImportFailed);
        for (const QString& message : ExceptionChain(e))
            if (!message.trimmed().isEmpty()) {
                reason = message;
                break;
            }
        messages_.Error(host_.HostText(TextImportError) + QStringLiteral(" \n") + reason);
        return ImportOutcome::Failed;
    }
}

void SiteArchives::AddRestoredSite(const QString& name, const QString& databaseFile,
                                   const QDateTime& creation) {
    // The archive's creation time is kept, so that a later archive of it is known again.
    QDateTime stamp = creation;
    bool added = false;
    QString reason;
    try {
        added = application_.AddSite(name, databaseFile, stamp);
    } catch (const std::exception& e) {
        added = false;
        reason = ExceptionChain(e).join(QLatin1Char('\n'));
    }
    if (!added)
        Fail(TextApplicationDatabaseError, reason);
}

void SiteArchives::ReplaceListedSite(qint32 listedId, const QString& listedFile,
                                     const QString& newFile) {
    const bool stopped = lifeCycle_.StopCentralisationForImport(listedFile);

    bool repointed = false;
    QString reason;
    if (application_.IsConnected()) {
        // Only a row committed names the new file: the old database is dropped after that alone.
        JoiningTransaction transaction(application_.cnxApplication(), nullptr);
        {
            QSqlQuery query(application_.cnxApplication());
            repointed =
                transaction.IsActive() &&
                query.prepare(QStringLiteral("Update SITES Set BASE = ? WHERE ID_SITE = ?"));
            if (repointed) {
                query.addBindValue(newFile);
                query.addBindValue(listedId);
                // A row deleted meanwhile points at nothing: that is no replacement either.
                repointed = query.exec() && query.numRowsAffected() == 1;
            }
            if (query.lastError().isValid())
                reason = query.lastError().text();
        }
        if (repointed && !transaction.Commit()) {
            repointed = false;
            reason = transaction.ErrorText();
        }
    }
    if (!repointed) {
        // The listed site is still the one in the list: the service goes back to serving it.
        if (stopped)
            lifeCycle_.RestartCentralisationAfterImport(listedFile);
        Fail(TextApplicationDatabaseError, reason);
    }

    const SiteDropResult dropped = TdmSiteDatabaseActions(site_, [this] {
                                       return DatabaseSettings();
                                   }).DropSiteDatabase(listedFile);
    if (stopped)
        lifeCycle_.RestartCentralisationAfterImport(newFile);
    // The site now lives in the new file whatever happens to the old one; an old database that
    // stays behind is said, not hidden.
    switch (dropped.outcome) {
    case SiteDropOutcome::Dropped:
    case SiteDropOutcome::FileMissing:
        break;
    case SiteDropOutcome::InUse:
        messages_.Error(MessageTable::Textes(TextSiteDeleteFailed) + QStringLiteral("\n") +
                        MessageTable::Textes(TextSiteInUse));
        break;
    case SiteDropOutcome::Unreachable:
        messages_.Error(MessageTable::Textes(TextSiteDeleteFailed) + QStringLiteral("\n") +
                        dropped.message);
        break;
    }
}

void SiteArchives::DropRestoredDatabase(const QString& databaseFile) {
    int connected = 0;
    site_.DropSiteDatabase(databaseFile, connected);
}

// ------------------------------------------------------------------------------------ gbak

QString SiteArchives::LocateGbak(const QString& programFolder) {
    const QString configured =
        Registry::ReadString(Registry::Root::Machine, ToolsRegistryKey, GbakValueName).trimmed();
    if (!configured.isEmpty())
        return configured;
    const QFileInfo beside(programFolder + QStringLiteral("/gbak"));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    return onPath.isEmpty() ? QStringLiteral("gbak") : onPath;
}

QString SiteArchives::GbakProgram() {
    return LocateGbak(QCoreApplication::applicationDirPath());
}

QStringList SiteArchives::BackupArguments(const QString& databasePath, const QString& archivePath) {
    return {QStringLiteral("-BACKUP"), databasePath, archivePath};
}

QStringList SiteArchives::RestoreArguments(const QString& archivePath,
                                           const QString& databasePath) {
    return {QStringLiteral("-REPLACE"), archivePath, databasePath};
}

QProcessEnvironment SiteArchives::GbakEnvironment(const QString& user, const QString& password) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ISC_USER"), user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), password);
    return environment;
}

SiteConnectionSettings SiteArchives::DatabaseSettings() const {
    return ApplicationSiteSettings(application_);
}

bool SiteArchives::RunGbak(const QStringList& arguments, const SiteConnectionSettings& settings,
                           QString& refusal) const {
    // A database on a server of this computer goes to `gbak` only while the server's account
    // holds the port, and the tool is stopped as soon as one of its own connections to the
    // server's port leads to another account: it would hand a stand-in the login and every row.
    ProcessRunner::Request request;
    request.program = GbakProgram();
    for (const QString& argument : arguments) {
        const QString database = DatabaseAttachment::Normalised(argument);
        if (!DatabaseAttachment::GuardTool(database, request, refusal))
            return false;
        request.arguments << database;
    }
    // The embedded engine of `gbak` finds the programs' Firebird configuration and lock folder
    // through FIREBIRD and FIREBIRD_LOCK, which it inherits from this process.
    request.environment = GbakEnvironment(settings.user, settings.password);
    const ProcessRunner::Result result = ProcessRunner::Run(request);
    refusal = result.stopped;
    return result.Succeeded();
}

} // namespace tess
