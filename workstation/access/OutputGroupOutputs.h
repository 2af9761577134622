#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tess {

class TdmSite;

// One output of an input/output module as the output group editor lists it.
struct GroupOutput {
    qint32 number = 0; // NUM_SORT = 8 x VXM_ID + output
    qint32 controller = 0;
    qint32 bus = 0;
    qint32 address = 0;  // VXM_ADR
    qint32 output = 0;   // 1 to 8
    QString label;       // LIBELLE of a "2" output row, empty otherwise
    qint32 moduleId = 0; // VXM_ID
    bool member = false;
};

// One TJ_GRS_VXM row: the outputs of one module that belong to a group (bit n - 1: output n).
struct OutputGroupMember {
    qint32 moduleId = 0;
    qint32 outputs = 0;

    bool operator==(const OutputGroupMember&) const = default;
};

// The rules of the output group editor without a screen: the outputs of every module of the
// site with their labels, the group's membership read onto them, the membership rows the
// checked outputs give, and their rewrite.
class OutputGroupOutputs {
public:
    // Every module of the site's 10 controllers x 4 buses gives its eight outputs, in
    // controller, bus, address order: at most 5120.
    static constexpr int MaxOutputs = 10 * 4 * 16 * 8;

    // The labels of the outputs whose REF (read trimmed) is "2", by NUM_SORT.
    static bool ReadLabels(QSqlDatabase& db, QHash<qint32, QString>& labels);
    // The outputs of every module, labelled from `labels`. False when a bus could not be read
    // (the buses read stay in `outputs`).
    static bool ReadOutputs(TdmSite& site, const QHash<qint32, QString>& labels,
                            QList<GroupOutput>& outputs);
    // The group's member rows.
    static bool ReadMembers(QSqlDatabase& db, qint32 group, QList<OutputGroupMember>& members);
    // Checks the outputs the member rows name; a row of a module not listed is passed over.
    static void ApplyMembers(const QList<OutputGroupMember>& members, QList<GroupOutput>& outputs);
    // One row per module with at least one checked output, in the outputs' order.
    static QList<OutputGroupMember> MembersOf(const QList<GroupOutput>& outputs);
    // Replaces the group's member rows by `members` on the site connection; joins the
    // transaction the caller holds on it.
    static bool WriteMembers(TdmSite& site, qint32 group, const QList<OutputGroupMember>& members);
};

} // namespace tess
