#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace tess {

// The identifiers an enrolment dialog compares new numbers with: every identifier of the site
// read at opening (`KnownIdentifiers`) and the entries collected since (`PendingIdentifiers`,
// in the order of addition). Two entries are the same identifier when their number texts are
// equal exactly (0123 is not 123) and their types are equal. Both are kept in hash sets, so
// that a batch of thousands of numbers against the 20000 identifiers of a site stays fast.
class EnrolmentIdentifiers {
public:
    using Entry = QPair<QString, qint32>; // number, BDG_TYPE

    void SetKnown(const QList<Entry>& known);
    bool IdentifierExists(const QString& number, qint32 type) const;
    void AddPending(const QString& number, qint32 type);
    // Removes every pending entry equal to one of `entries`; the others keep their order.
    void RemovePending(const QSet<Entry>& entries);
    const QList<Entry>& Pending() const { return pending_; }
    int PendingCount() const { return int(pending_.size()); }
    void Clear();

private:
    QSet<Entry> known_;
    QList<Entry> pending_;
    QHash<Entry, int> pendingCount_;
};

} // namespace tess
