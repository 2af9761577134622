#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/ServiceUserGrants.h"

#include "workstation/sitedb/SiteSchema.h"

#include <QRegularExpression>
#include <vector>

namespace tess {

bool SiteDatabaseFiles::IsValidSiteFileName(const QString& fileName) {
    // Anchored, ASCII digits only: no folder, no drive, no server prefix, no second extension.
    static const QRegularExpression pattern(QStringLiteral("\\AS[0-9]{1,10}\\.FDB\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

QString SiteDatabaseFiles::SiteFileName(int number) {
    return QStringLiteral("S%1.FDB").arg(number);
}

QString SiteDatabaseFiles::SitePath(const QString& location, const QString& fileName) {
    if (location.isEmpty() || location.endsWith(QLatin1Char('/')) ||
        location.endsWith(QLatin1Char('\\')) || location.endsWith(QLatin1Char(':')))
        return location + fileName;
    return location + QLatin1Char('/') + fileName;
}

bool SiteDatabaseFiles::DrawNewSiteFileName(const QString& location, const QString& user,
                                            const QString& password, QString& path,
                                            QRandomGenerator& generator) {
    const AttachProbe probe = [&user, &password](const QString& candidate) {
        return FirebirdAdmin::ProbeAttach(candidate, user, password);
    };
    return DrawNewSiteFileName(location, probe, path, generator);
}

bool SiteDatabaseFiles::DrawNewSiteFileName(const QString& location, const AttachProbe& probe,
                                            QString& path, QRandomGenerator& generator) {
    // Random order without repetition (a shuffle drawn step by step), so that the search ends
    // after every name was tried once even when all of them are taken.
    std::vector<int> numbers(NameCount);
    for (int i = 0; i < NameCount; ++i)
        numbers[i] = i;
    for (int remaining = NameCount; remaining > 0; --remaining) {
        const int pick = static_cast<int>(generator.bounded(remaining));
        const int number = numbers[pick];
        numbers[pick] = numbers[remaining - 1];

        const QString candidate = SitePath(location, SiteFileName(number));
        const FirebirdAdmin::Result result = probe(candidate);
        if (result.ok)
            continue; // a database answers to this name: taken
        if (result.failure == FirebirdAdmin::Failure::FileMissing) {
            path = candidate;
            return true;
        }
        return false; // server down, wrong password, not a database...: no search can succeed
    }
    return false;
}

bool SiteDatabaseFiles::CreateSiteDatabase(QSqlDatabase& connection, const QString& location,
                                           const QString& user, const QString& password,
                                           int languageOffset, QString& fileName,
                                           const SiteSchemaSettings& settings,
                                           QRandomGenerator& generator) {
    if (connection.isOpen())
        connection.close();
    QString path;
    if (!DrawNewSiteFileName(location, user, password, path, generator))
        return false;

    const FirebirdAdmin::Result created = FirebirdAdmin::CreateDatabase(path, user, password);
    // The caller keeps the bare name (the application database's `BASE`), set even when the
    // creation fails so that it can tell which file was meant.
    fileName = path.mid(SitePath(location, QString()).size());
    if (!created)
        return false;

    connection.setDatabaseName(path);
    connection.setUserName(user);
    connection.setPassword(password);
    QString refusal;
    if (!DatabaseAttachment::Open(connection, refusal))
        return false;
    const QList<SiteSchemaStatement> statements = SiteSchema::Statements(languageOffset, settings);
    if (SiteSchema::Execute(connection, statements) != statements.size())
        return false;
    // The service opens the site as its own Firebird user, which the owner gives its rights.
    const QString service = ServiceUserGrants::ServiceUser();
    return service.isEmpty() || ServiceUserGrants::Grant(connection, service);
}

int SiteDatabaseFiles::DropSiteDatabase(const QString& location, const QString& fileName,
                                        const QString& user, const QString& password,
                                        int& connected) {
    connected = 0;
    if (!IsValidSiteFileName(fileName))
        return 0;
    const QString path = SitePath(location, fileName);
    if (!FirebirdAdmin::ProbeAttach(path, user, password))
        return 0;
    connected = 1;
    return FirebirdAdmin::DropDatabase(path, user, password) ? 1 : 0;
}

} // namespace tess
