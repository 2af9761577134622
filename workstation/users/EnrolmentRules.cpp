/*
 * Decides which numbers may become pending identifiers and which sectors they get. The adding
 * methods and the random draw consult the same EnrolmentIdentifiers, so a number accepted once is
 * refused the next time. Nothing is shown or written to the site here: refusals come back as text
 * numbers or empty results.
 */
#include "workstation/users/EnrolmentRules.h"

#include "workstation/users/TEnrollerReport.h"

#include <QRandomGenerator>

namespace tess {

EnrolmentRules::EnrollerNumberUse EnrolmentRules::UseOfEnrollerNumber(Mode mode) {
    switch (mode) {
    case Mode::Enroller:
        return EnrollerNumberUse::AddIdentifier;
    case Mode::Typed:
        return EnrollerNumberUse::FillNumberField;
    case Mode::Batch:
        return EnrollerNumberUse::FillFirstNumber;
    case Mode::Random:
        break;
    }
    return EnrollerNumberUse::Drop;
}

// The length counts characters and is tested first, so a short number gives 89 even if it is
// already known.
int EnrolmentRules::AddIdentifier(EnrolmentIdentifiers& identifiers, const QString& number,
                                  qint32 type) {
    if (number.size() < MinLength || number.size() > MaxLength)
        return TextBadLength;
    if (identifiers.IdentifierExists(number, type))
        return TextExists;
    identifiers.AddPending(number, type);
    return NoText;
}

std::optional<QString> EnrolmentRules::FitTypedNumber(const QString& typed, bool lengthTicked,
                                                      int length) {
    if (!lengthTicked)
        return typed;
    // Tested before the padding so that a number too long is refused, not cut.
    if (typed.size() > length)
        return std::nullopt;
    return TEnrollerReport::FitToLength(typed, length);
}

int EnrolmentRules::FieldValue(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::optional<QString> EnrolmentRules::DrawRandomNumber(const EnrolmentIdentifiers& identifiers,
                                                        int length, qint32 type,
                                                        QRandomGenerator& generator) {
    if (length <= 0 || length > MaxLength)
        return std::nullopt;
    // At most 10^16 for the longest length, which fits in 64 bits. Draws may repeat, so an empty
    // result does not prove that every number is taken.
    quint64 attempts = 1;
    for (int i = 0; i < length; ++i)
        attempts *= 10;
    QString candidate(length, QLatin1Char('0'));
    for (quint64 attempt = 0; attempt < attempts; ++attempt) {
        for (int i = 0; i < length; ++i)
            candidate[i] = QLatin1Char(char('0' + generator.bounded(10)));
        if (!identifiers.IdentifierExists(candidate, type))
            return candidate;
    }
    return std::nullopt;
}

// Example: "9998" with a count of 4 tries 9998, 9999, 10000 and 10001. If 9999 is known, three are
// added and the text is 87. Entries added before an early stop stay pending.
EnrolmentRules::BatchResult EnrolmentRules::AddBatch(EnrolmentIdentifiers& identifiers,
                                                     const QString& first, int count,
                                                     bool lengthTicked, int length, qint32 type) {
    BatchResult result;
    if (count <= 0)
        return result;
    const int width = int(first.size());
    if (lengthTicked && length != width) {
        result.text = TextBadLength;
        return result;
    }
    bool ok = false;
    const qint64 start = first.toLongLong(&ok);
    if (!ok || start < 0) {
        result.text = TextBadLength;
        return result;
    }
    for (int i = 0; i < count; ++i) {
        // Padded to the typed width, never cut: 9999 + 1 is 10000.
        const QString candidate =
            QString::number(start + i).rightJustified(width, QLatin1Char('0'));
        if (candidate.size() > MaxLength)
            break;
        if (identifiers.IdentifierExists(candidate, type))
            continue;
        identifiers.AddPending(candidate, type);
        ++result.added;
    }
    if (result.added != count)
        result.text = TextBatchIncomplete;
    return result;
}

// With 19990 active identifiers, 10 pending ones fit and 11 do not.
bool EnrolmentRules::HasCapacity(int activeCount, int pendingCount) {
    return IdentifierCapacity - activeCount >= pendingCount;
}

std::optional<quint32> EnrolmentRules::SectorMask(const QList<SectorTick>& sectors,
                                                  quint32 unlisted) {
    quint32 mask = unlisted;
    for (const auto& [id, ticked] : sectors) {
        if (id < 1 || id > 32)
            return std::nullopt;
        // Sector 1 is bit 0 and sector 32 is bit 31. The unsigned 1 keeps that last shift well
        // defined, and the id test above keeps the shift within 0 to 31.
        const quint32 bit = quint32{1} << (id - 1);
        mask = ticked ? (mask | bit) : (mask & ~bit);
    }
    return mask;
}

} // namespace tess
