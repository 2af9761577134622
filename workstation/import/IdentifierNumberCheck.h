#pragma once

#include <QString>

namespace tess {

// Whether an identifier number already exists in the open site (any identifier row, held by a
// user or free), as validation asks it for every identifier number of a record.
class IdentifierNumberCheck {
public:
    virtual ~IdentifierNumberCheck() = default;

    // False when the answer could not be had (the query failed); `exists` is then meaningless.
    virtual bool Exists(const QString& number, bool& exists) = 0;
    // Told of each number the writer stored; a check that asks the site each time has nothing
    // to keep.
    virtual void Add(const QString& /*number*/) {}

    // The site's `BDG_NUMERO` is VARCHAR(16) in ASCII and Firebird compares texts without their
    // trailing blanks: a number that, without them, is longer than 16 characters or holds a
    // character outside ASCII cannot be stored, so it exists nowhere. It is not sent to the
    // engine, which refuses a parameter longer than the column (string truncation) and would
    // turn a plain "too long" into an unknown error.
    static constexpr int StoredLength = 16;
    static bool CannotBeStored(const QString& number);
    // The number as Firebird compares it: without its trailing blanks.
    static QString ComparedText(const QString& number);
};

} // namespace tess
