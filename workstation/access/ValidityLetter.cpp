/*
 * Converts between a stored validity letter and two flags: O is valid, E is valid but excluded, N
 * is not valid.
 */
#include "workstation/access/ValidityLetter.h"

#include "workstation/sitedb/SiteOperationSupport.h"

namespace tess {

std::optional<ValidityLetter> ValidityLetter::FromLetter(const QString& letter) {
    const QString trimmed = SiteOperationSupport::TrimmedChar(letter);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QChar first = trimmed.front();
    if (first == QLatin1Char('E'))
        return ValidityLetter{true, true};
    if (first == QLatin1Char('O'))
        return ValidityLetter{true, false};
    // Other letters count as not valid, so "X" would be written back as "N"; blank input gives
    // nullopt instead.
    return ValidityLetter{false, false};
}

QString ValidityLetter::Letter() const {
    if (!valid)
        return QStringLiteral("N");
    return excluded ? QStringLiteral("E") : QStringLiteral("O");
}

} // namespace tess
