#include "common/platform/PrivateFolder.h"

#include "common/platform/FolderAccount.h"
#include "common/platform/SafeFolderPath.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

// Why `info` is no folder of this account alone, empty when it is.
QString NotOwnProblem(const struct stat& info) {
    if (info.st_uid != ::geteuid())
        return QStringLiteral("appartient au compte %1, ni ce compte")
            .arg(FolderAccount::Name(info.st_uid));
    if (info.st_mode & 077)
        return QStringLiteral("mode %1, pas 0700")
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

// The folder `name` in `parent`, made 0700 when missing; it must be this account's; `alone`:
// no link, and open to no other account (an older version's, made with the umask's rights, is
// closed), else at least writable by no other account.
std::optional<LinkSafeFolder> OwnChild(const LinkSafeFolder& parent, const QByteArray& name,
                                       bool alone, QString* problem) {
    // A link is followed only to a folder that holds others (the home's .cache, as the gate
    // follows it), never to the private folder itself.
    struct stat named {};
    if (alone && parent.Stat(name, named) && S_ISLNK(named.st_mode)) {
        *problem = QStringLiteral("lien symbolique");
        return std::nullopt;
    }
    LinkSafeFolder child(parent, name, LinkSafeFolder::Missing::Create, 0700);
    struct stat info {};
    if (!child.IsOpen() || ::fstat(child.Descriptor(), &info) != 0) {
        *problem = LinkSafeFolder::Reason(child.IsOpen() ? errno : child.Error());
        return std::nullopt;
    }
    if (alone && info.st_uid == ::geteuid() && (info.st_mode & 077) &&
        ::fchmodat(parent.Descriptor(), name.constData(), 0700, 0) == 0)
        info.st_mode &= ~static_cast<mode_t>(077);
    QString wrong = NotOwnProblem(info);
    if (!alone && info.st_uid == ::geteuid() && !(info.st_mode & 022))
        wrong.clear();
    if (!wrong.isEmpty()) {
        *problem = wrong;
        return std::nullopt;
    }
    return child;
}

QString HomeOfThisAccount() {
    for (std::size_t size = 1024; size <= (1u << 20); size *= 4) {
        std::vector<char> buffer(size);
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), size, &found);
        if (error == ERANGE)
            continue;
        if (error == 0 && found && found->pw_dir && *found->pw_dir)
            return QFile::decodeName(found->pw_dir);
        break;
    }
    return qEnvironmentVariable("HOME");
}

QByteArray HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name)
        return "localhost";
    QByteArray host(name);
    host.replace('/', '_');
    return host;
}

} // namespace

PrivateFolder PrivateFolder::Refused(const QString& problem) {
    PrivateFolder folder;
    folder.problem_ = problem;
    return folder;
}

PrivateFolder PrivateFolder::RuntimeFrom(const QString& runtimeDir, const QString& userRunDir,
                                         const QString& home, const QString& suiteRunDir) {
    QStringList refusals;
    // A session's runtime folder: the account's own, 0700, on a path only root and the account
    // may change.
    QStringList candidates;
    if (!runtimeDir.isEmpty())
        candidates << runtimeDir;
    if (!userRunDir.isEmpty() && userRunDir != runtimeDir)
        candidates << userRunDir;
    for (const QString& candidate : candidates) {
        const SafeFolderPath walked(candidate, FolderAccount::AloneOfThisProcess());
        QString problem = walked.IsOpen() ? NotOwnProblem(walked.Info()) : walked.FaultText();
        if (problem.isEmpty()) {
            if (auto own = OwnChild(walked.Folder(), "tessaline", true, &problem)) {
                PrivateFolder folder;
                folder.folder_.emplace(std::move(*own));
                folder.path_ = walked.Path() + QStringLiteral("/tessaline");
                return folder;
            }
        }
        // A missing /run/user folder (no session of the account) is no fault worth telling.
        if (walked.IsOpen() || walked.FaultFound() != SafeFolderPath::Fault::CannotMake ||
            candidate == runtimeDir)
            refusals << candidate + QStringLiteral(" : ") + problem;
    }
    // Else the suite's runtime folder, when it is this account's (the service's account, which
    // has no session: the unit and the installer make it); used as it is, never made here.
    if (!suiteRunDir.isEmpty()) {
        SafeFolderPath walked(suiteRunDir, FolderAccount::AloneOfThisProcess());
        QString problem = walked.IsOpen() ? NotOwnProblem(walked.Info()) : walked.FaultText();
        if (problem.isEmpty()) {
            PrivateFolder folder;
            folder.path_ = walked.Path();
            folder.folder_.emplace(walked.Release());
            return folder;
        }
        // Missing, or another account's (the service's, seen from an operator's run): not this
        // account's folder, nothing to tell.
        if (walked.IsOpen() && walked.Info().st_uid == ::geteuid())
            refusals << suiteRunDir + QStringLiteral(" : ") + problem;
    }
    // Else a folder of the account's home, on a path no other account may change (a home that
    // the suite's group shares, a data folder, is refused).
    if (!home.isEmpty()) {
        const SafeFolderPath walked(home, FolderAccount::AloneOfThisProcess());
        const QByteArray runName = "tessaline-run-" + HostName();
        QString problem = walked.IsOpen() ? QString() : walked.FaultText();
        if (walked.IsOpen() && walked.Info().st_uid != ::geteuid())
            problem = QStringLiteral("appartient au compte %1, ni ce compte")
                          .arg(FolderAccount::Name(walked.Info().st_uid));
        else if (walked.IsOpen() && (walked.Info().st_mode & 022))
            problem = QStringLiteral("mode %1, d'autres comptes peuvent y écrire")
                          .arg(walked.Info().st_mode & 07777, 4, 8, QLatin1Char('0'));
        QString at = home;
        if (problem.isEmpty()) {
            at = walked.Path() + QStringLiteral("/.cache");
            if (auto cache = OwnChild(walked.Folder(), ".cache", false, &problem)) {
                at += QLatin1Char('/') + QFile::decodeName(runName);
                if (auto own = OwnChild(*cache, runName, true, &problem)) {
                    PrivateFolder folder;
                    folder.folder_.emplace(std::move(*own));
                    folder.path_ = at;
                    return folder;
                }
            }
        }
        refusals << at + QStringLiteral(" : ") + problem;
    }
    return Refused(QStringLiteral("Aucun dossier d'exécution sûr pour ce compte : %1")
                       .arg(refusals.join(QStringLiteral(" ; "))));
}

PrivateFolder PrivateFolder::Runtime(const QString& sub) {
    const QString userRun = QStringLiteral("/run/user/%1").arg(::geteuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    PrivateFolder base = RuntimeFrom(runtime, runtime == userRun ? QString() : userRun,
                                     HomeOfThisAccount(), QString::fromLatin1(SuiteRunFolder));
    if (!base.IsOpen()) {
        static std::once_flag told;
        std::call_once(told, [&base] {
            const QString program = QCoreApplication::instance()
                                        ? QCoreApplication::applicationName()
                                        : QStringLiteral("Tessaline");
            std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(base.Problem()));
        });
        return base;
    }
    return sub.isEmpty() ? std::move(base) : base.Below(sub);
}

PrivateFolder PrivateFolder::Below(const QString& sub) const {
    if (!IsOpen())
        return Refused(problem_);
    PrivateFolder folder;
    folder.path_ = path_;
    const LinkSafeFolder* current = &*folder_;
    std::optional<LinkSafeFolder> held;
    for (const QString& name : sub.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString problem;
        folder.path_ += QLatin1Char('/') + name;
        auto next = OwnChild(*current, QFile::encodeName(name), true, &problem);
        if (!next)
            return Refused(folder.path_ + QStringLiteral(" : ") + problem);
        held.emplace(std::move(*next));
        current = &*held;
    }
    if (!held)
        held.emplace(*current, QByteArray("."));
    folder.folder_.emplace(std::move(*held));
    return folder;
}

} // namespace tess
