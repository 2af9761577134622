#pragma once

#include <QString>

namespace tess {

// How an identifier is shown: its type and status by their texts of the message table, and a
// personal code (type 3) as one "*" per character, never its digits.
class IdentifierTexts {
public:
    static constexpr int PersonalCode = 3;
    // 0 "Badge", 1 "Code PIN", 2 "Autre", 3 "Code" (`lstTextes` 70 + type).
    static QString TypeText(int type);
    // 0 "Actif" to 4 "Hors d'usage" (`lstTextes` 74 + status).
    static QString StatusText(int status);
    static QString NumberText(const QString& number, int type);
    // A personal code is packed as digits into the user record: 4 to 16 digits, nothing else.
    static bool IsValidPersonalCode(const QString& code);
};

} // namespace tess
