#pragma once

#include "workstation/events/HistoryQuery.h"
#include "workstation/events/HistoryRowStore.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace tess {

// The rows of a history search as the grid shows them: nine texts a row, in the statement's
// column order; time stamps as "dd/MM/yyyy hh:mm:ss".
class HistoryRows {
public:
    static constexpr int ColumnCount = 9;
    // "Date de réception", "Date évènement", "Evènements", "Utilisateurs", "Points accès",
    // "Autres", "Identifiants", "Centrales", "N° récept.".
    static const QStringList Headers;

    // Runs the statement and reads every row; a refusal throws `TessalineError` with the
    // database's message.
    static QList<QStringList> Read(QSqlDatabase& db, const HistoryQuery::Statement& statement);
    static QString TimeText(const QDateTime& value);

    // A search read a part at a time: the statement runs at `Open`, its rows come with each
    // `Fetch`. The cursor holds its own transaction on the connection until it is at its end
    // or destroyed.
    class Cursor {
    public:
        // Runs the statement; a refusal throws `TessalineError` with the database's message.
        Cursor(QSqlDatabase& db, const HistoryQuery::Statement& statement);
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // Appends at most `most` rows to `store`; the number appended. A fetch the database
        // refuses half-way throws `TessalineError` (the rows read so far stay in `store`).
        qsizetype Fetch(HistoryRowStore& store, qsizetype most);
        bool AtEnd() const { return atEnd_; }

    private:
        std::unique_ptr<QSqlQuery> query_;
        bool atEnd_ = false;
    };
};

} // namespace tess
