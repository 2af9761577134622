/*
 * Holds a single reason shared by the whole process; each Record replaces it and Last returns a
 * copy.
 */
#include "workstation/sitedb/SiteAttachFailure.h"

namespace tess {

namespace {

QString& Reason() {
    static QString reason;
    return reason;
}

} // namespace

void SiteAttachFailure::Record(const QString& reason) {
    Reason() = reason;
}

QString SiteAttachFailure::Last() {
    return Reason();
}

} // namespace tess
