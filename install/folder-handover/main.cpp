// TessalineFolderHandover: hands a folder and what it holds to an account by descriptors (see
// the folder's README).
#include "common/platform/FolderAccount.h"
#include "common/platform/FolderHandover.h"
#include "common/platform/SafeFolderPath.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <grp.h>
#include <optional>
#include <pwd.h>

namespace {

// Resolves an account and optional group to numeric ids, reaches the folder through SafeFolderPath
// and gives its descriptor to a FolderHandover, which reports through Say. The arguments and ids
// are checked before the folder is touched. The status is 2 for wrong arguments or an unknown
// account or group, 1 for a path refused, not a folder or not wholly handed over, and 0 otherwise.
constexpr const char* Usage = "Usage: TessalineFolderHandover <folder> <account>[:<group>] "
                              "[--mode <octal mode of the folder>]";

// An account or group by its name or its number.
std::optional<unsigned> Id(const QString& name, bool group) {
    bool number = false;
    // A number is taken as it stands, with no lookup: "1234" gives 1234 even when no account has
    // that id.
    const unsigned id = name.toUInt(&number);
    if (number)
        return id;
    const QByteArray bytes = name.toLocal8Bit();
    if (group) {
        const struct group* found = ::getgrnam(bytes.constData());
        return found ? std::optional<unsigned>(found->gr_gid) : std::nullopt;
    }
    const struct passwd* found = ::getpwnam(bytes.constData());
    return found ? std::optional<unsigned>(found->pw_uid) : std::nullopt;
}

void Say(FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    std::optional<mode_t> mode;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--mode")); at >= 0) {
        bool octal = false;
        // When "--mode" comes last, value() gives an empty string, which does not parse, so the
        // usage is shown. "750" and "0750" both read as octal 0750; "800" is refused.
        const unsigned value = arguments.value(at + 1).toUInt(&octal, 8);
        if (!octal || value > 07777) {
            Say(stderr, QString::fromLatin1(Usage));
            return 2;
        }
        mode = value;
        // Option and value are taken out together, so they may stand anywhere; what remains must
        // be exactly the folder and the account.
        arguments.remove(at, 2);
    }
    if (arguments.size() != 2 || !arguments[0].startsWith(QLatin1Char('/'))) {
        Say(stderr, QString::fromLatin1(Usage));
        return 2;
    }
    const QString folder = arguments[0];
    const QString account = arguments[1].section(QLatin1Char(':'), 0, 0);
    // "web:staff" gives the group "staff"; "web" and "web:" both give an empty one, which means
    // the account's primary group.
    const QString groupName = arguments[1].section(QLatin1Char(':'), 1);
    const std::optional<unsigned> owner = Id(account, false);
    // A numeric owner without a passwd entry has no primary group, so it is accepted only with a
    // group named, as in "1234:1234".
    const struct passwd* entry = owner ? ::getpwuid(*owner) : nullptr;
    const std::optional<unsigned> group =
        groupName.isEmpty() ? (entry ? std::optional<unsigned>(entry->pw_gid) : std::nullopt)
                            : Id(groupName, true);
    if (!owner || !group) {
        Say(stderr, QStringLiteral("%1: no such account or group").arg(arguments[1]));
        return 2;
    }
    // Reached from "/" through folders no other account can change (no link followed, as root).
    tess::SafeFolderPath reached(folder, tess::FolderAccount::AloneOfThisProcess());
    if (!reached.IsOpen()) {
        Say(stderr, QStringLiteral("%1: refused: %2").arg(folder, reached.FaultText()));
        return 1;
    }
    if (!S_ISDIR(reached.Info().st_mode)) {
        Say(stderr, QStringLiteral("%1: not a folder").arg(folder));
        return 1;
    }
    tess::FolderHandover handover(*owner, *group);
    if (mode)
        handover.SetTopMode(*mode);
    const bool whole = handover.Run(reached.Folder().Descriptor(), reached.Path(),
                                    [](const QString& line) { Say(stdout, line); });
    Say(stdout, QStringLiteral("%1: %2 entries handed to %3:%4, %5 left as they were")
                    .arg(folder)
                    .arg(handover.Handed())
                    .arg(*owner)
                    .arg(*group)
                    .arg(handover.NotHanded()));
    return whole ? 0 : 1;
}
