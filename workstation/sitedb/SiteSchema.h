#pragma once

#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/SiteSchemaStatement.h"

#include <QList>
#include <QSqlDatabase>

namespace tess {

// The whole schema of a site database as the ordered list of statements that fills a new, empty
// database: domains, tables, the view, the ten creation procedures, the sequences, the triggers
// and the default rows. Only the three labelled default rows depend on the language; the
// controller key and access codes used as column defaults come from `SiteSchemaSettings`.
class SiteSchema {
public:
    static constexpr int FrenchOffset = 0;
    static constexpr int SpanishOffset = 1000;

    // The creation script for `LanguageOffset` (0 French, 1000 Spanish). The settings are
    // checked again here: an invalid value gives its default.
    static QList<SiteSchemaStatement> Statements(int languageOffset,
                                                 const SiteSchemaSettings& settings);

    // The statements of the script that create or fill `object`, in script order.
    static QList<SiteSchemaStatement> StatementsFor(const QString& object,
                                                    const SiteSchemaSettings& settings);

    // Runs the statements one after the other on an open connection, each committed by itself,
    // and stops at the first failure: what ran before stays. Returns the number of statements
    // that succeeded (the whole list's size on success); `error` receives the failing
    // statement's message when given.
    static int Execute(QSqlDatabase& connection, const QList<SiteSchemaStatement>& statements,
                       QString* error = nullptr);
};

} // namespace tess
