/*
 * Builds the SQL that lists and updates eight kinds of entity from one table of data. The table is
 * made once, on the first call of Of, and the other functions look their kind up there. Statement
 * and StatementValues must be called with the same kind and the same filtered flag, so that the
 * text has as many question marks as there are values to bind. Update gives the validity
 * statement, with two marks of its own.
 */
#include "workstation/commands/ValidationKinds.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include <array>

namespace tess {

namespace {

// The operator's mask where the listing statements compare it; BIN_AND needs its type.
const QString kMask = QStringLiteral("CAST(? AS INTEGER)");

// QString::arg leaves %d alone because its place markers are digits, so the names can be filled in
// first. Each %d becomes one bound value, which filterMarks has to count.
QString WithMasks(QString text) {
    return text.replace(QStringLiteral("%d"), kMask);
}

// A group is listed when it has members and every member reader's sectors meet the
// operator's and lie inside them (a member whose reader is missing counts as outside). The
// members are counted in one grouped pass: comparing two correlated counts for each member row
// reads the member table once per member row, minutes on a site of 500 groups of 64 readers.
QString GroupStatement(const QString& groupTable, const QString& prefix, const QString& joinTable,
                       const QString& readerColumn) {
    // With an operator mask of 3, a reader whose SOCIETE is 2 counts as inside, while 6 meets the
    // mask but keeps the bit 4 outside it: a group of both has MEMBERS 2 and INSIDE 1 and is left
    // out. A missing reader gives a null SOCIETE, for which IIF yields 0.
    return QStringLiteral("SELECT g.%2ID, g.%2LIBELLE, g.%2VALIDE FROM %1 g JOIN ("
                          "SELECT tj.%2ID AS MEMBER_OF, COUNT(*) AS MEMBERS, "
                          "SUM(IIF(BIN_AND(l.SOCIETE,%d) <> 0 AND "
                          "BIN_AND(l.SOCIETE,BIN_NOT(%d)) = 0, 1, 0)) AS INSIDE "
                          "FROM %3 tj LEFT JOIN LECTEURS l ON (l.NUM_LECT = tj.%4) "
                          "GROUP BY tj.%2ID) c ON (c.MEMBER_OF = g.%2ID) "
                          "WHERE c.MEMBERS = c.INSIDE")
        .arg(groupTable, prefix, joinTable, readerColumn)
        .replace(QStringLiteral("%d"), kMask);
}

// Yields two marks, one per test. With mask 3, a column value of 1 passes, 4 fails the first test,
// and 5 passes the first but fails the second because its bit 4 lies outside.
QString MaskFilter(const QString& column, const QString& meets, const QString& inside) {
    return WithMasks(meets.arg(column) + inside.arg(column));
}

// Entries are filled by position, so the values must keep the field order of Kind. The index is
// the kind less First, and the actions run in step: the kind plus 85 validates and the kind plus
// 103 excludes, as 91 and 109 for kind 6.
std::array<ValidationKinds::Kind, 8> MakeKinds() {
    using Kind = ValidationKinds::Kind;
    const QString meets = QStringLiteral(" WHERE (BIN_AND(%1,%d) !=0) ");
    const QString inside = QStringLiteral("  AND (BIN_AND(%1,BIN_NOT(%d)) = 0 ) ");
    std::array<Kind, 8> kinds;
    // DISTINCT reduces one row per member to one per group. The filter is a whole statement
    // because a WHERE added here would test single members and list a group as soon as one of them
    // passed.
    kinds[0] =
        Kind{6,
             QStringLiteral("GRL_"),
             QStringLiteral("SELECT distinct t_grp_lecteurs_grl.grl_id, "
                            "t_grp_lecteurs_grl.grl_libelle,t_grp_lecteurs_grl.GRL_VALIDE "
                            "FROM TJ_GRL_LEC as tj1") +
                 QStringLiteral(" LEFT JOIN t_grp_lecteurs_grl on "
                                "(t_grp_lecteurs_grl.grl_id = tj1.grl_id)") +
                 QStringLiteral(" LEFT JOIN lecteurs on (lecteurs.num_lect = tj1.num_lect) "),
             GroupStatement(QStringLiteral("T_GRP_LECTEURS_GRL"), QStringLiteral("GRL_"),
                            QStringLiteral("TJ_GRL_LEC"), QStringLiteral("NUM_LECT")),
             2,
             QStringLiteral("UPDATE T_GRP_LECTEURS_GRL SET GRL_VALIDE = "),
             QStringLiteral("WHERE GRL_ID = "),
             91,
             109,
             true};
    kinds[1] = Kind{7,
                    QStringLiteral("FAM_"),
                    QStringLiteral("SELECT FAM_ID, FAM_LIBELLE, FAM_VALIDE FROM T_FAMILLES_FAM "),
                    MaskFilter(QStringLiteral("FAM_SOCIETE"), meets, inside),
                    2,
                    QStringLiteral("UPDATE T_FAMILLES_FAM SET FAM_VALIDE = "),
                    QStringLiteral(" WHERE FAM_ID = "),
                    92,
                    110};
    // A sector is a single bit, 4 for ID 3, so meeting the mask already means lying inside it and
    // one mark is enough. POWER returns a floating-point number, hence the cast before BIN_AND;
    // BIGINT also holds the bit of ID 32, too large for a signed INTEGER.
    kinds[2] =
        Kind{8,
             QString(),
             QStringLiteral("SELECT ID, LIBELLE, VALIDE FROM SECTEURS"),
             WithMasks(QStringLiteral(" WHERE (BIN_AND(CAST(POWER(2,ID-1) AS BIGINT),%d) != 0) ")),
             1,
             QStringLiteral("UPDATE SECTEURS SET VALIDE = "),
             QStringLiteral(" WHERE SECTEURS.ID = "),
             93,
             111};
    kinds[3] = Kind{9,
                    QStringLiteral("HRU_"),
                    QStringLiteral("SELECT HRU_ID, HRU_LIBELLE, HRU_VALIDE FROM "
                                   "T_HORAIRES_UTILISATEURS_HRU "),
                    MaskFilter(QStringLiteral("HRU_SOCIETE"), meets, inside),
                    2,
                    QStringLiteral("UPDATE T_HORAIRES_UTILISATEURS_HRU SET HRU_VALIDE = "),
                    QStringLiteral(" WHERE HRU_ID = "),
                    94,
                    112};
    kinds[4] = Kind{10,
                    QStringLiteral("HRA_"),
                    QStringLiteral("SELECT HRA_ID, HRA_LIBELLE, HRA_VALIDE FROM "
                                   "T_HORAIRES_AUTOMATISMES_HRA "),
                    MaskFilter(QStringLiteral("HRA_SOCIETE"), meets, inside),
                    2,
                    QStringLiteral("UPDATE T_HORAIRES_AUTOMATISMES_HRA SET HRA_VALIDE = "),
                    QStringLiteral(" WHERE HRA_ID = "),
                    95,
                    113};
    kinds[5] =
        Kind{11,
             QStringLiteral("FER_"),
             QStringLiteral("SELECT FER_ID, FER_LIBELLE, FER_VALIDE FROM T_JOURS_FERIES_FER "),
             MaskFilter(QStringLiteral("FER_SOCIETE"), meets, inside),
             2,
             QStringLiteral("UPDATE T_JOURS_FERIES_FER SET FER_VALIDE = "),
             QStringLiteral(" WHERE FER_ID = "),
             96,
             114};
    // Output groups carry no sectors: every operator sees them all.
    kinds[6] = Kind{12,
                    QStringLiteral("GRS_"),
                    QStringLiteral("SELECT GRS_ID, GRS_LIBELLE, GRS_VALIDE FROM T_GRP_SORTIES_GRS"),
                    QString(),
                    0,
                    QStringLiteral("UPDATE T_GRP_SORTIES_GRS SET GRS_VALIDE = "),
                    QStringLiteral(" WHERE GRS_ID = "),
                    97,
                    115};
    kinds[7] =
        Kind{13,
             QStringLiteral("GRA_"),
             QStringLiteral("SELECT distinct T_GRP_ASCENSEURS_GRA.gra_id, "
                            "T_GRP_ASCENSEURS_GRA.GRA_LIBELLE,T_GRP_ASCENSEURS_GRA.GRA_VALIDE "
                            "FROM TJ_GRA_LEC as tj1") +
                 QStringLiteral(" LEFT JOIN T_GRP_ASCENSEURS_GRA on "
                                "(T_GRP_ASCENSEURS_GRA.gra_id = tj1.gra_id)") +
                 QStringLiteral(" LEFT JOIN lecteurs on (lecteurs.num_lect = tj1.LEC_ID) "),
             GroupStatement(QStringLiteral("T_GRP_ASCENSEURS_GRA"), QStringLiteral("GRA_"),
                            QStringLiteral("TJ_GRA_LEC"), QStringLiteral("LEC_ID")),
             2,
             QStringLiteral("UPDATE T_GRP_ASCENSEURS_GRA SET GRA_VALIDE = "),
             QStringLiteral(" WHERE GRA_ID = "),
             98,
             116,
             true};
    return kinds;
}

} // namespace

const ValidationKinds::Kind& ValidationKinds::Of(int kind) {
    static const std::array<Kind, 8> kinds = MakeKinds();
    // Keeps the index within the array: 13 gives 7, and 14 gives 0 instead of reading past the
    // end.
    return kinds[IsKind(kind) ? kind - First : 0];
}

QString ValidationKinds::Statement(int kind, bool filtered) {
    const Kind& k = Of(kind);
    // Kind 12 has no marks, so it takes the plain statement even when filtered, and
    // StatementValues then returns an empty list.
    if (!filtered || k.filterMarks == 0)
        return k.select;
    return k.filterReplaces ? k.filter : k.select + k.filter;
}

QVariantList ValidationKinds::StatementValues(int kind, bool filtered, qint32 sectorMask) {
    QVariantList values;
    // Both tests of a filter use the same mask, so it is repeated: kind 7 gets two values, kind 8
    // one.
    if (filtered)
        for (int i = 0; i < Of(kind).filterMarks; ++i)
            values << SiteOperationSupport::MaskValue(sectorMask);
    return values;
}

// The letter has to be bound first and the number second, in the order of the marks.
QString ValidationKinds::Update(int kind) {
    const Kind& k = Of(kind);
    return SiteOperationSupport::Lines(
        {k.updateHead + QStringLiteral("?"), k.keyHead + QStringLiteral("?")});
}

} // namespace tess
