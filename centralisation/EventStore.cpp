#include "centralisation/EventStore.h"

#include "centralisation/ServiceLog.h"
#include "common/firebird/FirebirdStatementSet.h"

#include <QDateTime>

#include <functional>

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
