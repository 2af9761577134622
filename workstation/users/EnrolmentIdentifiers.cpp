/*
 * Answers whether a number is already taken, from a set of known identifiers and a hash that
 * mirrors the pending list; the list and its hash must change together.
 */
#include "workstation/users/EnrolmentIdentifiers.h"

namespace tess {

void EnrolmentIdentifiers::SetKnown(const QList<Entry>& known) {
    known_ = QSet<Entry>(known.cbegin(), known.cend());
}

bool EnrolmentIdentifiers::IdentifierExists(const QString& number, qint32 type) const {
    const Entry entry(number, type);
    return pendingCount_.contains(entry) || known_.contains(entry);
}

// Does not look for duplicates: the caller checks IdentifierExists first.
void EnrolmentIdentifiers::AddPending(const QString& number, qint32 type) {
    pending_.push_back({number, type});
    ++pendingCount_[{number, type}];
}

void EnrolmentIdentifiers::RemovePending(const QSet<Entry>& entries) {
    pending_.removeIf([&](const Entry& entry) { return entries.contains(entry); });
    // The whole key goes whatever its count, since every equal entry has left the list.
    for (const Entry& entry : entries)
        pendingCount_.remove(entry);
}

void EnrolmentIdentifiers::Clear() {
    known_.clear();
    pending_.clear();
    pendingCount_.clear();
}

} // namespace tess
