#pragma once

#include "tests/access/AccessFixture.h"

namespace tess::test {

// A site database with users and identifiers of chosen sectors, holders and creation times.
class IdentifierRowsFixture : public AccessFixture {
protected:
    // A user with first name "Jean"; no surname (null) when `surname` is empty.
    void AddUser(qint32 number, const QString& label, qint64 sectors,
                 const QString& surname = QString()) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (?, ?, ?)",
             {number, label, sectors});
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) VALUES (?, ?, ?)",
             {number, surname.isEmpty() ? QVariant() : QVariant(surname), "Jean"});
    }
    qint32 AddIdentifier(const QString& number, int type, int status, const QVariant& user,
                         qint64 sectors = 1, const QString& created = "2024-01-01 10:00:00") {
        Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, UTI_ID, BDG_SOCIETES,"
             " BDG_DATE_CREATION) VALUES (?, ?, ?, ?, ?, ?)",
             {number, type, status, user, sectors, created});
        return Scalar("SELECT MAX(BDG_ID) FROM T_BADGES_BDG").toInt();
    }
    // Identifier `id` refuses to be deleted.
    void KeepIdentifier(qint32 id) {
        Exec("CREATE EXCEPTION E_KEEP_BADGE 'kept'");
        Exec(QStringLiteral("CREATE TRIGGER KEEP_BADGE FOR T_BADGES_BDG BEFORE DELETE POSITION 10 "
                            "AS BEGIN IF (OLD.BDG_ID = %1) THEN EXCEPTION E_KEEP_BADGE; END")
                 .arg(id));
    }
};

} // namespace tess::test
