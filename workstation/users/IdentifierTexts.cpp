/*
 * Supplies the display texts of identifiers and checks personal codes.
 */
#include "workstation/users/IdentifierTexts.h"

#include "common/texts/MessageTable.h"

namespace tess {

namespace {
// Types 0 to 3 use texts 70 to 73 and statuses start right behind at 74. Nothing checks the range:
// type 4 would show the text of status 0.
constexpr int kFirstTypeText = 70;
constexpr int kFirstStatusText = 74;
constexpr int kCodeMinimum = 4;
constexpr int kCodeMaximum = 16;
} // namespace

QString IdentifierTexts::TypeText(int type) {
    return MessageTable::Textes(kFirstTypeText + type);
}

QString IdentifierTexts::StatusText(int status) {
    return MessageTable::Textes(kFirstStatusText + status);
}

// The mask keeps the length: a code of 6 digits shows as six stars.
QString IdentifierTexts::NumberText(const QString& number, int type) {
    return type == PersonalCode ? QString(number.size(), QLatin1Char('*')) : number;
}

bool IdentifierTexts::IsValidPersonalCode(const QString& code) {
    if (code.size() < kCodeMinimum || code.size() > kCodeMaximum)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace tess
