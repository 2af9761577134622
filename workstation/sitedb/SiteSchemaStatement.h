#pragma once

#include <QString>
#include <QVariantList>

namespace tess {

// One statement of the site creation script.
struct SiteSchemaStatement {
    // The step of the creation order it belongs to (1 to 60); a few steps hold several
    // statements.
    int step = 0;
    // The object it creates or fills (table, view, procedure, sequence, trigger), so that the
    // schema upgrade can reuse the very same text.
    QString object;
    QString sql;
    // Values bound in order to the statement's placeholders (the default rows); empty for DDL.
    QVariantList values;
};

} // namespace tess
