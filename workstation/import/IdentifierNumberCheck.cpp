/*
 * Normalises an identifier number and tells whether the column could hold it.
 */
#include "workstation/import/IdentifierNumberCheck.h"

namespace tess {

QString IdentifierNumberCheck::ComparedText(const QString& number) {
    qsizetype end = number.size();
    // Only the plain space is cut; a number made of spaces alone becomes the empty text.
    while (end > 0 && number.at(end - 1) == QLatin1Char(' '))
        --end;
    return number.left(end);
}

bool IdentifierNumberCheck::CannotBeStored(const QString& number) {
    const QString compared = ComparedText(number);
    if (compared.size() > StoredLength)
        return true;
    for (const QChar c : compared)
        if (c.unicode() > 127)
            return true;
    return false;
}

} // namespace tess
