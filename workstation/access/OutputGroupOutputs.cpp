/*
 * Converts between the editor's flat list of outputs and the stored form, one bit mask per module.
 * `ReadLabels` supplies the texts `ReadOutputs` puts on its rows, `ApplyMembers` spreads the masks
 * from `ReadMembers` over those rows, and `MembersOf` packs the checks into masks again for
 * `WriteMembers`. The conversion relies on the order `ReadOutputs` produces: the eight rows of a
 * module stand together, output 1 first. Sorting or filtering the list between these calls would
 * put checks on the wrong outputs or split a module into several member rows.
 */
#include "workstation/access/OutputGroupOutputs.h"

#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {
using Support = SiteOperationSupport;
constexpr qint32 Controllers = 10;
constexpr qint32 Buses = 4;
constexpr qint32 OutputsPerModule = 8;
} // namespace

bool OutputGroupOutputs::ReadLabels(QSqlDatabase& db, QHash<qint32, QString>& labels) {
    labels.clear();
    QSqlQuery query(db);
    // The select takes rows of every kind and the callback tests REF after trimming, so a value
    // padded with blanks still counts as "2".
    return Support::IsSuccess(
        Support::Select(query, QStringLiteral("SELECT NUM_SORT, REF, LIBELLE FROM T_SORTIES_VXM"),
                        {}, [&labels](const QSqlQuery& row) {
                            // Only the outputs of the 4390 modules carry the label the editor
                            // shows.
                            if (Support::TrimmedChar(row.value(1)) == QLatin1String("2"))
                                labels.insert(row.value(0).toInt(), row.value(2).toString());
                            return true;
                        }));
}

bool OutputGroupOutputs::ReadOutputs(TdmSite& site, const QHash<qint32, QString>& labels,
                                     QList<GroupOutput>& outputs) {
    outputs.clear();
    bool complete = true;
    for (qint32 controller = 1; controller <= Controllers; ++controller) {
        for (qint32 bus = 1; bus <= Buses; ++bus) {
            TextObjectList modules;
            if (!site.ListBusVxmModules(ControllerNumber{controller}, BusNumber{bus}, modules)) {
                // One failed bus makes the final result false, but the loop goes on so that the
                // other buses are still listed.
                complete = false;
                continue;
            }
            for (const auto& [addressText, moduleId] : modules) {
                const qint32 address = addressText.toInt();
                for (qint32 output = 1; output <= OutputsPerModule; ++output) {
                    GroupOutput row;
                    // Controller 2, bus 3, address 5, output 4 gives 512 + 256 + 40 + 4 = 812. The
                    // parts do not overlap as long as the address stays within 0 to 15.
                    row.number = 512 * (controller - 1) + 128 * (bus - 1) +
                                 OutputsPerModule * address + output;
                    row.controller = controller;
                    row.bus = bus;
                    row.address = address;
                    row.output = output;
                    // An output without an entry in `labels` gets an empty text.
                    row.label = labels.value(row.number);
                    row.moduleId = moduleId;
                    outputs.append(row);
                }
            }
        }
    }
    return complete;
}

bool OutputGroupOutputs::ReadMembers(QSqlDatabase& db, qint32 group,
                                     QList<OutputGroupMember>& members) {
    members.clear();
    QSqlQuery query(db);
    return Support::IsSuccess(Support::Select(
        query, QStringLiteral("SELECT VXM_ID, VXM_OUT FROM TJ_GRS_VXM WHERE GRS_ID=?"), {group},
        [&members](const QSqlQuery& row) {
            members.append({row.value(0).toInt(), row.value(1).toInt()});
            return true;
        }));
}

void OutputGroupOutputs::ApplyMembers(const QList<OutputGroupMember>& members,
                                      QList<GroupOutput>& outputs) {
    // The first row of each module: its output 1.
    QHash<qint32, int> firstRow;
    // Walking backwards makes the last insert for a module the one with its lowest index, since
    // `insert` replaces the earlier value.
    for (int i = static_cast<int>(outputs.size()) - 1; i >= 0; --i)
        firstRow.insert(outputs[i].moduleId, i);
    for (const OutputGroupMember& member : members) {
        const auto first = firstRow.constFind(member.moduleId);
        if (first == firstRow.constEnd())
            continue;
        // Bit 0 goes to the module's first row, so a mask of 5 checks outputs 1 and 3 and unchecks
        // the other six. Modules without a member row keep the checks they had, so the list should
        // start unchecked. The size test keeps a module with fewer than eight rows at the end of
        // the list within bounds.
        for (int bit = 0; bit < OutputsPerModule && *first + bit < outputs.size(); ++bit)
            outputs[*first + bit].member = (member.outputs >> bit) & 1;
    }
}

QList<OutputGroupMember> OutputGroupOutputs::MembersOf(const QList<GroupOutput>& outputs) {
    QList<OutputGroupMember> members;
    OutputGroupMember current;
    for (const GroupOutput& row : outputs) {
        // A new module id closes the previous module. The initial empty `current` has mask 0 and
        // therefore adds nothing.
        if (row.moduleId != current.moduleId) {
            if (current.outputs != 0)
                members.append(current);
            current = {row.moduleId, 0};
        }
        // Uses the row's own output number: outputs 1 and 4 checked give 1 + 8 = 9.
        if (row.member)
            current.outputs |= 1 << (row.output - 1);
    }
    // The last module has no following row to close it, so it is added here.
    if (current.outputs != 0)
        members.append(current);
    return members;
}

bool OutputGroupOutputs::WriteMembers(TdmSite& site, qint32 group,
                                      const QList<OutputGroupMember>& members) {
    // The old rows go first, so an empty `members` leaves the group without outputs and still
    // succeeds. After a false result the deletion and the earlier inserts are still pending, and
    // the caller has to roll back.
    if (!site.DeleteOutputGroupMembers(group))
        return false;
    QSqlQuery query(site.ConnexionSite());
    for (const OutputGroupMember& member : members) {
        if (!Support::IsSuccess(Support::Execute(
                query,
                QStringLiteral("INSERT INTO TJ_GRS_VXM (GRS_ID, VXM_ID, VXM_OUT) VALUES (?,?,?)"),
                {group, member.moduleId, member.outputs})))
            return false;
    }
    return true;
}

} // namespace tess
