#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordReport.h"
#include "common/records/TRecordRowSet.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <optional>

namespace tess {

// The shape the reader, output and lift group records share (86 bytes): validity letter,
// label, sector mask and one member byte for each of the controller's 64 reader or module
// numbers, so the same group has a different body on each controller. Record n stands for
// group n, index n - 1. A read stores the group row and inserts or updates its member link
// rows; it never removes a member.
class TGroupRecord {
public:
    static constexpr int Length = 86;
    static constexpr int LabelOffset = 1;
    static constexpr int LabelWidth = 17;
    static constexpr int SectorOffset = 18;
    static constexpr int MembersOffset = 22;
    static constexpr int Members = 64;

    // How a member link row's value travels in its member byte.
    enum class MemberRule {
        ReaderSchedule, // 1 without schedule, HRU_ID + 100 under user schedule HRU_ID
        OutputMask,     // VXM_OUT, the module's outputs in the group
        OutputGroup,    // GRS_ID, the output group the reader drives
    };

    // What differs between the three group records.
    struct Kind {
        TTableCode code;
        int count;
        const char* groupTable;
        const char* idColumn;
        const char* labelColumn;
        const char* validColumn;
        const char* sectorColumn; // nullptr: the group has no sector mask (sent as 0)
        const char* linkTable;
        const char* linkGroupColumn;
        const char* memberColumn;
        const char* valueColumn;
        MemberRule rule;
        int queryInfoIndex;     // `lstInfos` text of a query or group row failure
        int statementInfoIndex; // `lstInfos` text of a failed member statement
        const char* writeLabel; // progress text of the write direction, followed by n
        int readLabelIndex;     // `lstTextes` progress text of the read direction
    };

    virtual ~TGroupRecord() = default;

    const Kind& GroupKind() const { return kind_; }
    TTableCode Code() const { return kind_.code; }
    int Count() const { return kind_.count; }
    QString GroupQuery() const;
    // Two bound values: the controller's first reader or module number and the next
    // controller's.
    QString MemberQuery() const;

    static TRecordBody DefaultBody();
    // The member byte a link row sends (low 8 bits).
    int MemberByte(const TRecordRow& member) const;
    // The value a received member byte stores; none for a reader-group byte 2 to 99, which no
    // schedule number gives.
    std::optional<int> StoredValue(int memberByte) const;
    // The body of a group row and its member rows on controller k (the group editors' live
    // update too); a later row for the same member replaces an earlier one. An empty validity
    // letter throws std::out_of_range.
    TRecordBody BodyFromRows(const TRecordRow& group, const TRecordRows& members) const;

    // Reads the group rows and controller k's member rows (the member snapshot of a read);
    // throws TRecordError with the query text.
    void Open();
    void Close();
    bool IsOpen() const { return groups_.IsOpen(); }

    // Write direction: group n's body, or the default body when the group has no row.
    TRecordBody Build(int n);
    QByteArray Frame(int n);
    // Read direction: stores group n. False when the validity byte is 0 (nothing stored).
    // Member statements run one by one, each committed; a failed one is reported (statement
    // text) and the others go on. A short answer or a group row that cannot be written throws
    // TRecordError.
    bool Store(int n, const QByteArray& answer);

    // Member statements that failed and member bytes left aside in the last store.
    const TRecordReport& Report() const { return report_; }

protected:
    // `memberDb` runs the member statements (the site's second connection); an invalid one
    // means `db`.
    TGroupRecord(const Kind& kind, QSqlDatabase db, int controller, QSqlDatabase memberDb);

private:
    void StoreMembers(int n, const TRecordBody& body);
    void StoreGroupRow(int n, const TRecordBody& body);

    const Kind& kind_;
    QSqlDatabase db_;
    QSqlDatabase memberDb_;
    int controller_;
    TRecordRowSet groups_;
    QHash<int, TRecordRow> groupById_;
    QMap<int, TRecordRows> membersByGroup_;
    QHash<QPair<int, int>, QVariant> memberSnapshot_;
    TRecordReport report_;
};

} // namespace tess
