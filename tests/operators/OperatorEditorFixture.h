#pragma once

// The operator editor over the installed application database, a session of the operator the
// test logs in, and, when a test asks for one, an open site database for the sector list.

#include "tests/core/AlwaysOpenSites.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/core/Session.h"
#include "workstation/operators/TdlgOperateurEdition.h"

#include <memory>

namespace tess::test {

class OperatorEditorFixture : public ApplicationDatabaseTest {
protected:
    void TearDown() override;

    // A session of that operator (operator 1 holds every right).
    void LogIn(qint32 id);
    // Gives an operator of his own rights (type 4) `value` on `home_operators`.
    void AddRightsOperator(qint32 id, const QString& name, qint32 value);
    // Stores a password in its enciphered form.
    void SetPassword(qint32 id, const QString& name, const QString& password);
    // Opens a site database with sectors `ids` (sector 1 comes with every new site).
    void OpenSite(const QList<qint32>& extraSectors = {});

    // Creates the editor for the id and shows it, as `ShowModal` would.
    TdlgOperateurEdition& Open(qint32 id, QWidget* owner = nullptr);
    void Pump();
    qint64 Scalar(const QString& sql, const QVariantList& values = {});

    AlwaysOpenSites sites_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<TempSiteDatabase> site_;
    std::unique_ptr<TdlgOperateurEdition> dialog_;
};

} // namespace tess::test
