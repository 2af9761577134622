#pragma once

// The rows of the user import benchmarks: user i's label, details, dates and three identifier
// numbers, and the raw prepared inserts of the same rows that the import's speed is measured
// against.

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace tess::bench {

// Record i (0-based) goes to user i + 2 on an empty site.
struct Row {
    QString label, name, firstName, free[5], validity, expiry;
    QString numbers[3];
};

inline Row MakeRow(int i) {
    Row row;
    row.label = QStringLiteral("Imp %1").arg(i, 5, 10, QLatin1Char('0'));
    row.name = QStringLiteral("Nom%1").arg(i);
    row.firstName = QStringLiteral("Prenom%1").arg(i);
    for (int f = 0; f < 5; ++f)
        row.free[f] = QStringLiteral("Libre%1-%2").arg(f + 1).arg(i);
    row.validity = QStringLiteral("01/01/2024");
    row.expiry = QStringLiteral("31/12/2030 18:30");
    for (int k = 0; k < 3; ++k)
        row.numbers[k] = QString::number(10000000 + i * 3 + k);
    return row;
}

// The same rows as the import writes them, by prepared inserts with bound values.
class RawInserts {
public:
    explicit RawInserts(QSqlDatabase& db) : user_(db), details_(db), identifier_(db) {
        ok_ = user_.prepare("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, DATE_VALIDE, "
                            "DATE_EXPIRE, BDG_NUMERO1, BDG_NUMERO2, BDG_NUMERO3) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)") &&
              details_.prepare("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, "
                               "IFU_PRENOM, IFU_LIBRE1, IFU_LIBRE2, IFU_LIBRE3, IFU_LIBRE4, "
                               "IFU_LIBRE5) VALUES (?, ?, ?, ?, ?, ?, ?, ?)") &&
              identifier_.prepare("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, "
                                  "BDG_SOCIETES, UTI_ID) VALUES (?, ?, 0, 1, ?)");
    }
    bool IsPrepared() const { return ok_; }

    bool Insert(const Row& row, qint32 user) {
        const QDateTime validity(QDate(2024, 1, 1), QTime(0, 1, 0));
        const QDateTime expiry(QDate(2030, 12, 31), QTime(18, 30, 0));
        const QVariantList userValues{user,           row.label,      validity,      expiry,
                                      row.numbers[0], row.numbers[1], row.numbers[2]};
        if (!Exec(user_, userValues))
            return false;
        if (!Exec(details_, {user, row.name, row.firstName, row.free[0], row.free[1], row.free[2],
                             row.free[3], row.free[4]}))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!Exec(identifier_, {row.numbers[k], k, user}))
                return false;
        return true;
    }

private:
    static bool Exec(QSqlQuery& query, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (query.exec())
            return true;
        qWarning("%s", qPrintable(query.lastError().text()));
        return false;
    }

    QSqlQuery user_, details_, identifier_;
    bool ok_ = false;
};

} // namespace tess::bench
