#pragma once

#include <QString>
#include <optional>

namespace tess {

// The validity letter of a parameter row and the controls that show it: "E" valid but
// excluded ("Oui" with "Exclu" checked), "O" valid ("Oui"), any other letter not valid ("Non").
// The letter is compared case-sensitively on its first character; the driver's padding of
// CHAR(1) is ignored.
struct ValidityLetter {
    bool valid = true;     // rbtnOui, else rbtnNon
    bool excluded = false; // chkExclu (visible only while rbtnOui is checked)

    // Nothing for an empty letter: a read error of the row.
    static std::optional<ValidityLetter> FromLetter(const QString& letter);
    // "E", "O" or "N"; `excluded` counts only while `valid`.
    QString Letter() const;
};

} // namespace tess
