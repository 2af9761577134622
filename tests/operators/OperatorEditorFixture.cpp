/*
 * Puts the operator editor in front of a test, with a session of the logged-in operator and, if
 * wanted, a site database. LogIn comes before Open, because the dialog is built with the session
 * pointer held at that moment. The rights and password helpers write straight to the application
 * database, and Scalar reads back what the dialog stored there.
 */
#include "tests/operators/OperatorEditorFixture.h"

#include "workstation/core/OperatorPassword.h"

#include <QApplication>
#include <QSqlQuery>

namespace tess::test {

void OperatorEditorFixture::TearDown() {
    // The dialog goes first: it was given a raw pointer to the session and a callback that reads
    // site_.
    dialog_.reset();
    session_.reset();
    site_.reset();
    ApplicationDatabaseTest::TearDown();
}

void OperatorEditorFixture::LogIn(qint32 id) {
    session_ = std::make_unique<Session>(*app_, sites_);
    ASSERT_TRUE(app_->LoadOperator(id, session_->OperatorRecord()));
}

void OperatorEditorFixture::AddRightsOperator(qint32 id, const QString& name, qint32 value) {
    AddOperator(id, name, 4);
    Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (?, ?, ?)",
         {id, QStringLiteral("home_operators"), value});
}

void OperatorEditorFixture::SetPassword(qint32 id, const QString& name, const QString& password) {
    Exec("update T_OPERATEURS_OPR set OPR_MDP=? where OPR_ID=?",
         {OperatorPassword::StoredForm(*app_, name, password), id});
}

void OperatorEditorFixture::OpenSite(const QList<qint32>& extraSectors) {
    site_ = std::make_unique<TempSiteDatabase>();
    ASSERT_TRUE(site_->Create(0)) << site_->LastError().toStdString();
    for (qint32 id : extraSectors)
        ASSERT_TRUE(site_->Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (?, ?)",
                                {id, QStringLiteral("Secteur %1").arg(id)}))
            << site_->LastError().toStdString();
}

TdlgOperateurEdition& OperatorEditorFixture::Open(qint32 id, QWidget* owner) {
    dialog_ =
        std::make_unique<TdlgOperateurEdition>(owner, session_.get(), id, *app_, sink_, [this] {
            // Looked up at each call, so a site opened or dropped after the dialog was built is
            // taken into account.
            return site_ ? site_->Connection() : QSqlDatabase();
        });
    dialog_->show();
    Pump();
    return *dialog_;
}

void OperatorEditorFixture::Pump() {
    QApplication::processEvents();
    // The second pass handles events that were queued while the first one ran.
    QApplication::processEvents();
}

qint64 OperatorEditorFixture::Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery query(app_->cnxApplication());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // -1 stands for a failed statement as well as for no row.
    if (!query.exec() || !query.next())
        return -1;
    const qint64 result = query.value(0).toLongLong();
    query.finish();
    return result;
}

} // namespace tess::test
