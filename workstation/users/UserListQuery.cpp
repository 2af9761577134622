/*
 * Builds and runs the select behind the user list, then turns each row into the texts and colours
 * of the list's roles. Build gathers conditions and their values side by side, Read fills the rows
 * by column position, and ItemData picks the text or colour for a role. The column order in Build
 * and the indexes in Read must change together.
 */
#include "workstation/users/UserListQuery.h"

#include "common/texts/MessageTable.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QColor>
#include <QSqlQuery>

namespace tess {

namespace {

using Support = SiteOperationSupport;

// lstTextes 117 "Interdit" to 121 "Visiteur".
constexpr int kTextFirstStatus = 117;
// Statuses 0 to 4 map onto texts 117 to 121, so status 2 gives text 119.
constexpr int kStatusCount = 5;

// The setting only selects one of these fixed lines and never enters the SQL itself, so an
// unexpected number read from the registry ends in the label order.
QString OrderLine(int tri) {
    switch (tri) {
    case 0:
        return QStringLiteral("order by T_INFOS_UTILISATEURS_IFU.IFU_NOM asc");
    case 1:
        return QStringLiteral("order by NUMERO asc");
    case 2:
        return QStringLiteral("order by AJOUT_UTIL desc");
    case 3:
        return QStringLiteral("order by AJOUT_UTIL asc");
    default:
        return QStringLiteral("order by UTI_LIBELLE asc ");
    }
}

} // namespace

UserListQuery::Statement UserListQuery::Build(const UserListSettings& settings,
                                              const SiteOperator& op) {
    Statement statement;
    // No photo: the list reads the pictures of the items it shows (UserListPictures), so the
    // read of thousands of users passes no photo buffer through the heap.
    statement.lines << QStringLiteral(
        "select T_UTILISATEURS_UTI.ajout_util, T_UTILISATEURS_UTI.numero, "
        "T_UTILISATEURS_UTI.UTI_LIBELLE, T_UTILISATEURS_UTI.UTI_STATUT, "
        "T_INFOS_UTILISATEURS_IFU.IFU_NOM, T_INFOS_UTILISATEURS_IFU.IFU_PRENOM "
        "from T_UTILISATEURS_UTI join "
        "T_INFOS_UTILISATEURS_IFU on (T_UTILISATEURS_UTI.NUMERO = "
        "T_INFOS_UTILISATEURS_IFU.UTI_ID)");
    // The markers are bound by position, so each condition and its value are appended in the same
    // branch: family, then sector mask, then status. Moving one without the other would bind a
    // value to the wrong column.
    QStringList conditions;
    if (settings.Critere == 1) {
        conditions << QStringLiteral("(FAM_ID=?)");
        statement.values << settings.FiltreFamille;
    }
    if (Support::IsFiltered(op)) {
        conditions << QStringLiteral(" (") +
                          Support::MeetsCondition(QStringLiteral("UTI_SOCIETE")) +
                          QStringLiteral(") ");
        statement.values << Support::MaskValue(op.sectorMask);
    }
    // Only -1 means no status filter; 0 is a real status and does add the condition.
    if (settings.FiltreStatut != -1) {
        conditions << QStringLiteral("(UTI_STATUT=?)");
        statement.values << settings.FiltreStatut;
    }
    // Whichever condition comes first gets the "where". With a family and a status set but no
    // sector filter, the lines read "where ", "(FAM_ID=?)", "and ", "(UTI_STATUT=?)".
    for (int i = 0; i < conditions.size(); ++i)
        statement.lines << (i == 0 ? QStringLiteral("where ") : QStringLiteral("and "))
                        << conditions[i];
    // True as well when only the operator's sectors restrict the list and no filter was chosen in
    // the settings.
    statement.filtered = !conditions.isEmpty();
    statement.lines << OrderLine(settings.Tri);
    return statement;
}

int UserListQuery::Read(QSqlDatabase& db, const Statement& statement, QList<UserRow>& rows) {
    rows.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    return Support::Select(query, Support::Lines(statement.lines), statement.values,
                           [&rows](const QSqlQuery& q) {
                               UserRow row;
                               row.added = q.value(0).toDate();
                               row.number = q.value(1).toInt();
                               row.label = q.value(2).toString();
                               // A null would convert to 0, the status shown in red, so it is kept
                               // apart as -1.
                               row.status = q.value(3).isNull() ? -1 : q.value(3).toInt();
                               row.surname = q.value(4).toString();
                               row.firstName = q.value(5).toString();
                               rows.append(row);
                               return true;
                           });
}

QString UserListQuery::Caption(const UserRow& row) {
    if (row.surname.isEmpty())
        return row.label;
    return row.surname + QLatin1Char(' ') + row.firstName;
}

QString UserListQuery::StatusText(int status) {
    // Without this check the -1 of a null status would fetch text 116, which is outside the status
    // texts.
    if (status < 0 || status >= kStatusCount)
        return QString();
    return MessageTable::Textes(kTextFirstStatus + status);
}

QString UserListQuery::Notes(const UserRow& row, bool spanish) {
    // An invalid date formats as an empty string, so the note then ends after the colon.
    const QString date = row.added.toString(QStringLiteral("dd/MM/yyyy"));
    return QStringLiteral("N° %1  ").arg(row.number) +
           (spanish ? QString::fromUtf8("Fecha de creación : ")
                    : QString::fromUtf8("date de création : ")) +
           date;
}

QVariant UserListQuery::ItemData(const UserRow& row, int role, bool spanish) {
    switch (role) {
    case Qt::DisplayRole:
        return Caption(row);
    case ListItemDelegate::IdRole:
        return row.number;
    case ListItemDelegate::InfoRole:
        return StatusText(row.status);
    case ListItemDelegate::InfoColourRole:
    case Qt::ForegroundRole:
        // An invalid variant tells Qt that the role has no value, so other statuses set no colour
        // of their own.
        return row.status == 0 ? QVariant(QColor(Qt::red)) : QVariant();
    case ListItemDelegate::NotesRole:
        return Notes(row, spanish);
    default:
        return QVariant();
    }
}

} // namespace tess
