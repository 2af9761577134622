/*
 * Builds raw event frames, runs them through the decoding and storage code, and reads the stored
 * row back as text. A frame goes from EventFrame to Process, which hands it to EventProcessing
 * with the open session and a fixed clock; StoredRows and Stored then look at the result through
 * site_, apart from the session's connections. SetUp must have opened the session before Process
 * or AddCatalogueRow is called, since both dereference session_.
 */
#include "tests/centralisation/EventDecodingFixture.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess::test {

// The given bytes are written last so that they can replace a default: code 405 gives byte 14 = 4
// and byte 15 = 5, and a pair {10, 3} turns controller 2 into 3. An index must lie within the
// chosen length.
QByteArray EventFrame(int code, FrameBytes bytes, bool longFrame) {
    QByteArray frame(longFrame ? 34 : 22, '\0');
    const auto set = [&frame](int index, int value) { frame[index] = static_cast<char>(value); };
    set(0, 14);
    set(1, 12);
    set(2, 26);
    set(3, 10);
    set(4, 20);
    set(5, 30);
    set(10, 2);
    set(13, frame.size());
    set(14, code / 100);
    set(15, code % 100);
    for (const auto& [index, value] : bytes)
        set(index, value);
    return frame;
}

void EventDecodingFixture::SetUp() {
    ServiceFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so this one has to stop
    // by itself.
    if (HasFatalFailure())
        return;
    // The frames are dated 14/12/2026 while the default user is created on the day the site
    // database was made: a user created after an event is reported as deleted, so the default
    // user's creation is set before the frames' day whatever day the test runs.
    ASSERT_TRUE(site_.Exec("UPDATE T_UTILISATEURS_UTI SET AJOUT_UTIL = ? WHERE NUMERO = 1",
                           {QDate(2026, 12, 1)}))
        << site_.LastError().toStdString();
    log_ = std::make_unique<ServiceLog>(DataFolder());
    session_ = std::make_unique<DatabaseSession>();
    QString error;
    ASSERT_TRUE(session_->OpenApplication(site_.Location() + "Tessaline.fdb",
                                          TempSiteDatabase::User, TempSiteDatabase::Password,
                                          error))
        << error.toStdString();
    ASSERT_TRUE(session_->OpenSite(site_.Location() + site_.FileName(), TempSiteDatabase::User,
                                   TempSiteDatabase::Password, error))
        << error.toStdString();
    ASSERT_TRUE(session_->OpenEventCatalogue(error)) << error.toStdString();
}

void EventDecodingFixture::TearDown() {
    // Destroyed before the base teardown runs; a test that has already reset the session does no
    // harm here.
    session_.reset();
    ServiceFixture::TearDown();
}

void EventDecodingFixture::AddCatalogueRow(int code, const QString& className,
                                           const QString& actionName, const QString& keyword1,
                                           const QString& keyword2, const QString& keyword3) {
    QSqlQuery query(session_->cnxApplication());
    ASSERT_TRUE(query.prepare("UPDATE OR INSERT INTO T_EVENEMENTS_LIB (LIB_EV_ID, LIB_NUM_EV, "
                              "LIB_NOM_EV, LIB_NOM_ACT, LIB_NOM_EV_ESP, LIB_NOM_ACT_ESP, "
                              "LIB_INDICE_1, LIB_INDICE_2, LIB_INDICE_3) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Bound by position, so the order must follow the column list. The class number is the code
    // without its last two digits: 9001 gives 90.
    for (const QVariant& value :
         QVariantList{code, code / 100, className, actionName, className + " ESP",
                      actionName + " ESP", keyword1, keyword2, keyword3})
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    QString error;
    ASSERT_TRUE(session_->OpenEventCatalogue(error)) << error.toStdString();
}

EventProcessing::Result EventDecodingFixture::Process(const QByteArray& frame) {
    return EventProcessing(*log_, &EventDecodingFixture::Now).ProcessEvent(*session_, frame);
}

int EventDecodingFixture::StoredRows() {
    return site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN").toInt();
}

QString EventDecodingFixture::Stored(const char* column) {
    // A column name cannot be a bound value, so it is put into the SQL text; the highest EVEN_ID
    // is taken as the last row.
    const QVariant value = site_.Scalar(
        QStringLiteral("SELECT FIRST 1 %1 FROM T_EVENEMENTS_EVEN ORDER BY EVEN_ID DESC")
            .arg(QLatin1String(column)));
    if (value.isNull())
        return QStringLiteral("<null>");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QLatin1String(DecodedEvent::TimeFormat));
    return value.toString();
}

} // namespace tess::test
