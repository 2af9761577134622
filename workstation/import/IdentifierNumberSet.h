#pragma once

#include "workstation/import/IdentifierNumberCheck.h"

#include <QSet>

namespace tess {

class TdmSite;

// The site's identifier numbers read once, for loops over many records: the schema has no
// index on `BDG_NUMERO`, so a query per number would scan the table each time. The writer adds
// every number it stores (`Add`), so the answers stay those of the site as long as no other
// workstation changes identifiers meanwhile. Numbers compare as Firebird compares them
// (trailing blanks ignored, case and leading blanks kept).
class IdentifierNumberSet : public IdentifierNumberCheck {
public:
    // Reads every `BDG_NUMERO` of the open site; false when the read failed, and then every
    // `Exists` fails too (validation marks such numbers with an unknown error).
    bool Load(TdmSite& site);
    bool IsLoaded() const { return loaded_; }
    void Add(const QString& number) override;

    bool Exists(const QString& number, bool& exists) override;

private:
    bool loaded_ = false;
    QSet<QString> numbers_;
};

} // namespace tess
