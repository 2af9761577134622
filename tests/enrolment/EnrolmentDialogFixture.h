#pragma once

#include "common/platform/Registry.h"
#include "tests/access/AccessFixture.h"

#include <QApplication>
#include <QRandomGenerator>

namespace tess::test {

// The enrolment dialogs on a real site database opened by the site module, with the session,
// the recording message sink and a seeded random generator; settings start empty.
class EnrolmentDialogFixture : public AccessFixture {
protected:
    void SetUp() override {
        AccessFixture::SetUp();
        Registry::DeleteKey(Registry::Root::User, "Software\\KORVAL\\TESSALINE\\Enrolement");
    }

    // `count` active free badges numbered from 10000000.
    void AddActiveIdentifiers(int count) {
        Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN"
                            " WHILE (I < %1) DO BEGIN"
                            " INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT)"
                            " VALUES (10000000 + :I, 0, 0); I = I + 1; END END")
                 .arg(count));
    }

    // Any insertion of the number `number` is refused by the database.
    void RefuseInsertionsOf(const QString& number) {
        Exec("CREATE EXCEPTION E_TEST_REFUS 'refused by the test'");
        Exec(QStringLiteral("CREATE TRIGGER T_TEST_REFUS FOR T_BADGES_BDG BEFORE INSERT AS BEGIN"
                            " IF (NEW.BDG_NUMERO = '%1') THEN EXCEPTION E_TEST_REFUS; END")
                 .arg(number));
    }

    void AddSector(qint32 id, const QString& label) {
        Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (?, ?)", {id, label});
    }

    QVariant Column(const QString& column, const QString& number, int type) {
        return Scalar(QStringLiteral("SELECT %1 FROM T_BADGES_BDG WHERE BDG_NUMERO = ? AND "
                                     "BDG_TYPE = ?")
                          .arg(column),
                      {number, type});
    }

    QRandomGenerator random_{7};
};

} // namespace tess::test
