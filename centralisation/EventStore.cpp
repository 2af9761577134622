#include "centralisation/EventStore.h"

#include "centralisation/ServiceLog.h"
#include "common/firebird/FirebirdStatementSet.h"

#include <QDateTime>

#include <functional>
#include <iterator>

namespace tess {

namespace {

constexpr int StoreErrorText = 260;

enum class Charset { Ascii, Latin1 };

// One character brought into the character set: kept when it is in it, else its base letter
// (the first character of its canonical decomposition) when that is, "°" as "o", else "?".
QChar FitCharacter(QChar c, Charset charset) {
    const ushort limit = charset == Charset::Ascii ? 0x80 : 0x100;
    if (c.unicode() < limit)
        return c;
    if (c == QChar(0x00B0))
        return QLatin1Char('o');
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    if (!decomposed.isEmpty() && decomposed.at(0).unicode() < limit)
        return decomposed.at(0);
    return QLatin1Char('?');
}

// An empty text is written as an empty text, never as NULL (the driver binds a null QString as
// NULL): the history's readers and filters compare these columns with texts.
QString NotNull(const QString& text) {
    return text.isNull() ? QString::fromLatin1("") : text;
}

QString FitText(const QString& text, int width, Charset charset) {
    QString fitted = QString::fromLatin1("");
    fitted.reserve(qMin(int(text.size()), width));
    for (const QChar c : text) {
        if (fitted.size() == width)
            break;
        fitted += FitCharacter(c, charset);
    }
    return fitted;
}

QDateTime ReadTime(const QString& text) {
    return QDateTime::fromString(text, QLatin1String(DecodedEvent::TimeFormat));
}

QVariant NullTime() {
    return QVariant(QMetaType::fromType<QDateTime>());
}

// The values in the order of the insert's columns, with the two times given.
QVariantList Values(const DecodedEvent& e, const QVariant& reception, const QVariant& time,
                    const std::function<QString(const QString&, int, Charset)>& text) {
    return {reception,
            time,
            e.EVEN_JXR,
            text(e.EVEN_COD_SITE, 8, Charset::Ascii),
            e.EVEN_NUMERO,
            text(e.EVEN_LIBELLE, 32, Charset::Latin1),
            e.EVEN_NUM_ACTION,
            text(e.EVEN_LIB_ACTION, 32, Charset::Latin1),
            e.EVEN_NUM_UTIL,
            text(e.EVEN_NOM_UTIL, 65, Charset::Latin1),
            text(e.EVEN_NUM_BADGE, 16, Charset::Ascii),
            e.EVEN_NUM_CENT,
            text(e.EVEN_NOM_CENT, 16, Charset::Ascii),
            text(e.EVEN_TYP_MODUL, 8, Charset::Ascii),
            e.EVEN_NUM_MODUL,
            text(e.EVEN_LIB_MODUL, 16, Charset::Ascii),
            text(e.EVEN_TYP_AUTRE, 8, Charset::Ascii),
            e.EVEN_NUM_AUTRE,
            text(e.EVEN_LIB_AUTRE, 16, Charset::Ascii),
            qint64(e.EVEN_SOCIETES),
            qint64(e.EVEN_CPT_CENT)};
}

} // namespace

const char* const EventStore::InsertStatement =
    "INSERT INTO T_EVENEMENTS_EVEN (\n"
    " EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE,\n"
    " EVEN_NUM_ACTION, EVEN_LIB_ACTION, EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_NUM_BADGE,\n"
    " EVEN_NUM_CENT, EVEN_NOM_CENT, EVEN_TYP_MODUL, EVEN_NUM_MODUL, EVEN_LIB_MODUL,\n"
    " EVEN_TYP_AUTRE, EVEN_NUM_AUTRE, EVEN_LIB_AUTRE, EVEN_SOCIETES, EVEN_CPT_CENT)\n"
    " VALUES\n"
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// The last row of a controller's frames (the connection events the server writes for it, counter
// 0, left out), newest first through the descending index on EVEN_ID, bounded by the window.
const char* const EventStore::LastFrameStatement =
    "SELECT FIRST 1 EVEN_TIME_EVEN, EVEN_COD_SITE, EVEN_NUMERO, EVEN_NUM_ACTION, EVEN_NUM_UTIL,\n"
    " EVEN_NUM_BADGE, EVEN_NUM_CENT, EVEN_NUM_MODUL, EVEN_NUM_AUTRE, EVEN_CPT_CENT\n"
    " FROM T_EVENEMENTS_EVEN\n"
    " WHERE EVEN_ID > ? AND EVEN_JXR = ?\n"
    "  AND NOT (EVEN_NUMERO = 3 AND EVEN_NUM_ACTION IN (17, 18) AND EVEN_CPT_CENT = 0)\n"
    " ORDER BY EVEN_ID DESC";

const char* const EventStore::NewestIdStatement =
    "SELECT GEN_ID(GEN_EVENEMENT_ID, 0) FROM RDB$DATABASE";

EventStore::EventStore(FirebirdStatementSet& site, const ServiceLog& log)
    : site_(site), log_(log) {}

std::optional<QVariantList> EventStore::AsDecoded(const DecodedEvent& event, QString& error) {
    const QDateTime reception = ReadTime(event.EVEN_TIME_RECPT);
    const QDateTime time = ReadTime(event.EVEN_TIME_EVEN);
    if (!reception.isValid() || !time.isValid()) {
        error = QStringLiteral("conversion error from string \"%1\"")
                    .arg(time.isValid() ? event.EVEN_TIME_RECPT : event.EVEN_TIME_EVEN);
        return std::nullopt;
    }
    return Values(event, reception, time,
                  [](const QString& text, int, Charset) { return NotNull(text); });
}

QVariantList EventStore::Fitted(const DecodedEvent& event) {
    const QDateTime reception = ReadTime(event.EVEN_TIME_RECPT);
    const QDateTime time = ReadTime(event.EVEN_TIME_EVEN);
    return Values(event, reception.isValid() ? QVariant(reception) : NullTime(),
                  time.isValid() ? QVariant(time) : NullTime(), FitText);
}

bool EventStore::StoreEvent(const DecodedEvent& event) {
    lastError_.clear();
    const std::optional<QVariantList> decoded = AsDecoded(event, lastError_);
    if (decoded && Insert(*decoded))
        return true;
    const QVariantList fitted = Fitted(event);
    return decoded != fitted && Insert(fitted);
}

bool EventStore::IsRepeated(const DecodedEvent& event) {
    // The server's own connection events are never sent again.
    if (event.EVEN_NUMERO == 3 && (event.EVEN_NUM_ACTION == 17 || event.EVEN_NUM_ACTION == 18) &&
        event.EVEN_CPT_CENT == 0)
        return false;
    QString error;
    QVariantList row;
    bool found = false;
    if (!site_.SelectOne(NewestIdStatement, {}, row, found, error)) {
        site_.ThrowIfUnavailable(error);
        return false;
    }
    if (!found || row.isEmpty())
        return false;
    const qint64 from = row.first().toLongLong() - RepeatWindowRows;
    row.clear();
    if (!site_.SelectOne(LastFrameStatement, {from, event.EVEN_JXR}, row, found, error)) {
        site_.ThrowIfUnavailable(error);
        return false;
    }
    if (!found)
        return false;
    // The columns the frame's bytes give, as the row would hold them.
    const QVariantList values = Fitted(event);
    constexpr int Columns[] = {1, 3, 4, 6, 8, 10, 11, 14, 17, 20};
    if (row.size() != int(std::size(Columns)))
        return false;
    for (int i = 0; i < row.size(); ++i) {
        const QVariant& stored = row[i];
        const QVariant& value = values[Columns[i]];
        if (stored.isNull() || value.isNull()) {
            if (stored.isNull() != value.isNull())
                return false;
        } else if (value.metaType() == QMetaType::fromType<QDateTime>()) {
            if (stored.toDateTime() != value.toDateTime())
                return false;
        } else if (stored.toString() != value.toString()) {
            return false;
        }
    }
    return true;
}

QString EventStore::Refusal() const {
    return log_.Text(StoreErrorText) + lastError_;
}

bool EventStore::Insert(const QVariantList& values) {
    const bool ok = site_.Exec(InsertStatement, values, lastError_);
    if (!ok) {
        if (lastError_.trimmed().isEmpty())
            lastError_ = QStringLiteral("the site database is not open");
        // Not a refused row: the database cannot take it now. Given up, to come again.
        site_.ThrowIfUnavailable(lastError_);
    }
    return ok;
}

} // namespace tess
