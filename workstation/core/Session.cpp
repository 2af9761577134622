#include "workstation/core/Session.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {

QSqlQuery PreparedQuery(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw TessalineError(query.lastError().text());
    return query;
}

void Execute(QSqlQuery& query) {
    if (!query.exec())
        throw TessalineError(query.lastError().text());
}

// An empty text is stored as an empty text, not as NULL: the journal viewer and the operator
// editor read SITE and ACTION_PARAMETERS as texts.
QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

Session::Session(TdmApplication& application, SiteOpener& sites)
    : application_(application), sites_(sites) {}

Session::~Session() {
    WriteJournalAction(application_.LanguageOffset() + ActionSessionClosed);
    try {
        CloseSite();
    } catch (...) {
        // Nothing can report from here; the site module's close never throws in practice.
    }
}

void Session::WriteJournal(qint32 action, const QString& parameters) {
    // Not through a lock folder lost (the check closes the connection).
    if (!application_.IsWritable())
        return;
    try {
        // The journal keeps the wall-clock time to the second.
        QDateTime now = QDateTime::currentDateTime();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        // Committed alone (or with the caller's transaction), never by the driver's own commit,
        // which would leave a refused one open on the connection. The driver takes the
        // transaction a statement runs in when it is prepared: the unit begins first.
        JoiningTransaction transaction(application_.cnxApplication(), nullptr);
        QSqlQuery query = PreparedQuery(
            application_.cnxApplication(),
            QStringLiteral("insert into JOURNAL (ACTION_ID, SITE, DATETIME, OPR_NAME, "
                           "ACTION_PARAMETERS) values(?, ?, ?, ?, ?)"));
        query.bindValue(0, action);
        query.bindValue(1, NotNull(GetSiteName()));
        query.bindValue(2, now);
        query.bindValue(3, NotNull(operator_.Name));
        query.bindValue(4, NotNull(parameters));
        Execute(query);
        query.finish();
        transaction.Commit();
    } catch (...) {
        // A journal write never stops the action it records.
    }
}

void Session::WriteJournalAction(qint32 action) {
    WriteJournal(action, QString());
}

QString Session::GetSiteName() const {
    if (!site_)
        return QString();
    try {
        QSqlQuery query =
            PreparedQuery(application_.cnxApplication(),
                          QStringLiteral("Select SITE from SITES where SITES.BASE=?"));
        query.bindValue(0, site_->GetPath());
        Execute(query);
        if (query.next())
            return query.value(0).toString();
        // A fetch that failed is no site missing.
        if (query.lastError().isValid())
            throw TessalineError(query.lastError().text());
        return QString();
    } catch (...) {
        RethrowNested(QStringLiteral("Session::GetSiteName"));
    }
}

void Session::OpenSite(const QString& name, const QString& path) {
    try {
        CloseSite();
        site_ = std::make_unique<SiteDefinition>(name, path, sites_);
        WriteJournalAction(application_.LanguageOffset() + ActionSiteOpened);
    } catch (...) {
        RethrowNested(QStringLiteral("Session::OpenSite"));
    }
}

void Session::CloseSite() {
    if (!site_)
        return;
    try {
        // Journalled while the site is still open, so that the row carries its name.
        WriteJournalAction(application_.LanguageOffset() + ActionSiteClosed);
        std::unique_ptr<SiteDefinition> closing = std::move(site_);
        closing->Close();
    } catch (...) {
        RethrowNested(QStringLiteral("Session::CloseSite"));
    }
}

void Session::CheckAndConnectLinkedSite() {
    try {
        hasLinkedSite_ = false;
        QString site;
        QString base;
        bool found = false;
        {
            // The operator's own row: another operator may bear the same name, and his site
            // is not this one's.
            QSqlQuery query = PreparedQuery(
                application_.cnxApplication(),
                QStringLiteral("Select SITE,ID_SITE,BASE from SITES,T_OPERATEURS_OPR where "
                               "SITES.ID_SITE=T_OPERATEURS_OPR.OPR_SITE  and OPR_NOM=? and "
                               "OPR_ID=?"));
            query.bindValue(0, operator_.Name);
            query.bindValue(1, operator_.Id);
            Execute(query);
            if (query.next()) {
                found = true;
                site = query.value(0).toString();
                base = query.value(2).toString();
            } else if (query.lastError().isValid()) {
                throw TessalineError(query.lastError().text());
            }
        }
        if (!found) {
            operator_.LinkedSite.clear();
            return;
        }
        operator_.LinkedSite = site;
        OpenSite(site, base);
        hasLinkedSite_ = true;
    } catch (...) {
        RethrowNested(QStringLiteral("Session::CheckAndConnectLinkedSite"));
    }
}

} // namespace tess
