#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <type_traits>

namespace tess {

// Every read of a select's rows goes through here. `QSqlQuery::next()` answers false after the
// last row and also when a fetch failed (the attachment lost or aborted, the server gone or
// restarted, a computed value the engine cannot evaluate at one row): a loop on it alone takes a
// read cut short for a whole one, and hands on a shorter list as if it were all. `Read` tells
// the two apart, so that a failed read fails the step that asked for it, with its reason.
//
// Header only: it needs nothing but Qt's SQL module, so that every library reading rows uses it
// whatever it links.
class QueryRows {
public:
    // Hands each row of the executed select to `row` (the query stands on that row), in order,
    // until the rows end or `row` returns false (a `row` returning nothing reads them all). True
    // when the rows ended or `row` stopped them; false when the query is not active or a fetch
    // failed: the rows handed so far are not all of them, and `Error(query)` says why.
    template <typename Row> [[nodiscard]] static bool Read(QSqlQuery& query, Row&& row) {
        if (!query.isActive())
            return false;
        while (query.next()) {
            if constexpr (std::is_void_v<std::invoke_result_t<Row&>>) {
                row();
            } else {
                if (!row())
                    return !query.lastError().isValid();
            }
        }
        // A failed fetch leaves its error on the query; the end of the rows leaves none.
        return !query.lastError().isValid();
    }

    // Why the last read of `query` failed: the database's own words when it gave any, else the
    // driver's.
    static QString Error(const QSqlQuery& query) {
        const QSqlError error = query.lastError();
        if (!error.isValid())
            return query.isActive() ? QString() : QStringLiteral("query not active");
        return error.databaseText().isEmpty() ? error.text() : error.databaseText();
    }
};

} // namespace tess
