#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace tess {

// The reads of the live event window on the site connection, kept out of the window: the last
// event id at opening and each poll's rows above the last one read, at most 100, oldest first,
// filtered by the operator's sectors (except operator 1), mask bound. Every read is over when a
// call returns: no query outlives it, so none is left open when the site closes.
class LiveEventPoll {
public:
    static constexpr int RowsPerPoll = 100;
    static constexpr int GridColumns = 10;

    // One row of `T_EVENEMENTS_EVEN` as the window shows it.
    struct Row {
        quint64 id = 0;
        int eventClass = 0; // EVEN_NUMERO
        int code = 0;       // EVEN_NUMERO * 100 + EVEN_NUM_ACTION
        qint32 user = 0;    // EVEN_NUM_UTIL
        QString userName;   // EVEN_NOM_UTIL
        // Columns 0 to 9 of the grid: reception, event time, event, user, access point, others,
        // controller, identifier, "controller.counter", and an empty last column.
        QStringList cells;
        // The user whose photo and name the row may show (not for classes 5 and 6).
        bool HasUserToOpen() const { return user != 0 && eventClass != 5 && eventClass != 6; }
    };

    explicit LiveEventPoll(QSqlDatabase site) : site_(std::move(site)) {}

    // "first 1 … order by EVEN_ID desc": the id of the newest row, 0 for an empty table. False
    // with the database's message.
    bool LastEventId(quint64& id, QString& error) const;
    // The rows above `lastId`, oldest first, at most `RowsPerPoll`. False with the message.
    bool ReadRows(quint64 lastId, const SiteOperator& op, std::vector<Row>& rows,
                  QString& error) const;

    // The photo of a user's information row: false with the message on a database error;
    // `found` false when the user has no information row, `photo` empty when it has no photo.
    bool ReadPhoto(qint32 user, bool& found, QByteArray& photo, QString& error) const;

    // A time as the grid writes it: short date, a space, long time, in the system's format.
    static QString GridTime(const QDateTime& time);

private:
    QSqlDatabase site_;
};

} // namespace tess
