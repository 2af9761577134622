#pragma once

// Event decoding and storage over real databases: the installed application database (its
// event catalogue) and a new site database, opened by a `DatabaseSession` on the test's thread,
// with the service log in the fixture's data folder and a fixed reception time.

#include "centralisation/DatabaseSession.h"
#include "centralisation/EventProcessing.h"
#include "centralisation/ServiceLog.h"
#include "tests/centralisation/ServiceFixture.h"

#include <QDateTime>
#include <QSqlRecord>

#include <initializer_list>
#include <memory>
#include <utility>

namespace tess::test {

// Frame byte index and value.
using FrameBytes = std::initializer_list<std::pair<int, int>>;

// A frame of the event code from controller 2, at 14/12/2026 10:20:30 by the controller's
// clock: short (22 bytes, byte 13 = 22) or long (34 bytes, byte 13 = 34), every other byte 0,
// then the given bytes.
QByteArray EventFrame(int code, FrameBytes bytes = {}, bool longFrame = false);

class EventDecodingFixture : public ServiceFixture {
protected:
    // The reception time the decoder reads from its clock.
    static QDateTime Now() { return QDateTime(QDate(2026, 12, 14), QTime(10, 21, 0)); }

    void SetUp() override;
    void TearDown() override;

    // Writes (or rewrites) a row of the event catalogue and reloads the catalogue.
    void AddCatalogueRow(int code, const QString& className, const QString& actionName,
                         const QString& keyword1, const QString& keyword2, const QString& keyword3);

    EventProcessing::Result Process(const QByteArray& frame);

    int StoredRows();
    // The last row of T_EVENEMENTS_EVEN read back, as text by column: times as
    // "dd.MM.yyyy HH:mm:ss", NULL as "<null>".
    QString Stored(const char* column);

    std::unique_ptr<ServiceLog> log_;
    std::unique_ptr<DatabaseSession> session_;
};

} // namespace tess::test
