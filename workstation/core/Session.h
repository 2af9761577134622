#pragma once

#include "workstation/core/FicheOperateur.h"

#include <QString>
#include <memory>

namespace tess {

class SiteDefinition;
class SiteOpener;
class TdmApplication;

// The logged-in operator's period of work: the operator record, the site that is open and the
// journal of operator actions (`JOURNAL` of the application database). `TdmApplication` owns
// the one current session. A site is open exactly while the session holds a `SiteDefinition`.
//
// Journal actions: the row stores the string-resource number with the language offset added,
// 76 "Fermeture du site.", 77 "Ouverture du site.", 78 "Fermeture de la session.",
// 79 "Ouverture de la session." (1076 to 1079 in Spanish); 79 is written by whoever opens the
// session, once the operator record is loaded.
class Session {
public:
    // Journal action numbers, before the language offset.
    static constexpr int ActionSiteClosed = 76;
    static constexpr int ActionSiteOpened = 77;
    static constexpr int ActionSessionClosed = 78;
    static constexpr int ActionSessionOpened = 79;

    // `application` gives the connection and the language; `sites` opens and closes the site
    // databases. Both outlive the session.
    Session(TdmApplication& application, SiteOpener& sites);
    // Journals the end of the session (78), then closes the open site (76).
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Filled by `TdmApplication::LoadOperator` right after the session is created.
    FicheOperateur& OperatorRecord() { return operator_; }
    const FicheOperateur& OperatorRecord() const { return operator_; }

    const SiteDefinition* GetSiteDefinition() const { return site_.get(); }
    // Set when the operator's linked site was opened at login; kept after that site is closed.
    bool HasLinkedSite() const { return hasLinkedSite_; }

    // One JOURNAL row: the action number as given (offset included), the open site's name, the
    // local time to the second, the operator's name and the parameters. A failure is not
    // reported: the action then simply goes unjournalled.
    void WriteJournal(qint32 action, const QString& parameters);
    void WriteJournalAction(qint32 action);

    // The name SITES gives the open site's database file; empty with no site open or no such
    // row. Throws "Session::GetSiteName" with the cause nested.
    QString GetSiteName() const;

    // Closes the open site, opens the named one and journals it (77). Throws
    // "Session::OpenSite" with the cause nested; the session then has no site open.
    void OpenSite(const QString& name, const QString& path);
    // Journals (76) and closes the open site; nothing without one. Throws "Session::CloseSite"
    // with the cause nested.
    void CloseSite();
    // Opens the site linked to the operator (OPR_SITE), if it exists, and sets the linked-site
    // flag; the operator record's linked site becomes that site's name, or empty. Throws
    // "Session::CheckAndConnectLinkedSite" with the cause nested.
    void CheckAndConnectLinkedSite();

private:
    TdmApplication& application_;
    SiteOpener& sites_;
    std::unique_ptr<SiteDefinition> site_;
    bool hasLinkedSite_ = false;
    FicheOperateur operator_;
};

} // namespace tess
