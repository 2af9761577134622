#include "common/records/TControllerClockRecord.h"

#include <QDate>
#include <stdexcept>
#include <utility>

namespace tess {

namespace {

const QString kZoneColumn = QStringLiteral("HORL_FAIS_UTC");
const QString kSummerColumn = QStringLiteral("HORL_H_ETE");
const QString kWinterColumn = QStringLiteral("HORL_H_HIV");

// Day and month digits of a change date ("3103" for the 31st of March); NULL gives nothing.
QString DayMonthDigits(const QVariant& value) {
    if (value.isNull())
        return {};
    const QDate date = value.toDate();
    return date.isValid() ? date.toString(QStringLiteral("ddMM")) : QString();
}

} // namespace

TControllerClockRecord::TControllerClockRecord(Clock clock)
    : TControllerRecord(TTableCode::tcControllerClock,
                        QStringLiteral("HORL_MIS_HEUR, HORL_SERV_SNTP, HORL_PORT_SNTP, "
                                       "HORL_FAIS_UTC, HORL_ETE_HIV, HORL_H_ETE, HORL_H_HIV, "
                                       "HORL_DATE_C, HORL_HEUR_C"),
                        {TRecordLayout::LetterField(0, "HORL_MIS_HEUR"),
                         TRecordLayout::TextField(1, 33, "HORL_SERV_SNTP"),
                         TRecordLayout::TextField(34, 6, "HORL_PORT_SNTP"),
                         TRecordLayout::LetterField(42, "HORL_ETE_HIV")}),
      clock_(std::move(clock)) {}

void TControllerClockRecord::FillSpecial(const TRecordRow& row, int, TRecordBody& body) const {
    // The zone is a sign followed by the hours: "+1" travels as '+' and 1.
    const QVariant zone = row.value(kZoneColumn);
    body.PutByte(ZoneSignOffset, static_cast<unsigned char>(TRecordBody::FirstLetter(zone)));
    bool isNumber = false;
    const int hours = zone.toString().mid(1).toInt(&isNumber);
    body.PutByte(ZoneHoursOffset, isNumber ? hours : 1);

    body.PutText(SummerDateOffset, ChangeDateWidth, DayMonthDigits(row.value(kSummerColumn)));
    body.PutText(WinterDateOffset, ChangeDateWidth, DayMonthDigits(row.value(kWinterColumn)));

    const QDateTime now = clock_();
    body.PutText(CurrentDateOffset, CurrentDateWidth,
                 now.date().toString(QStringLiteral("ddMMyyyy")));
    body.PutText(CurrentTimeOffset, CurrentTimeWidth,
                 now.time().toString(QStringLiteral("HHmmss")));
}

void TControllerClockRecord::ReadSpecial(const TRecordBody& body, TRecordRow& row) const {
    // A sign byte of 0 cannot be kept in a text: the zone is then the number alone.
    const int sign = body.Byte(ZoneSignOffset);
    const QString number = QString::number(static_cast<qint8>(body.Byte(ZoneHoursOffset)));
    row[kZoneColumn] = (sign == 0 ? QString() : QString(QChar(sign))) + number;

    // A received change date keeps its day and month and takes the current year; a 0 in its
    // first byte leaves the column as it is.
    const int year = clock_().date().year();
    const auto changeDate = [&](int offset, const QString& column) {
        if (body.Byte(offset) == 0)
            return;
        const QString digits = body.Text(offset, 4);
        const QDate date(year, digits.mid(2, 2).toInt(), digits.left(2).toInt());
        if (digits.size() != 4 || !date.isValid())
            throw std::invalid_argument("invalid change date received");
        row[column] = date;
    };
    changeDate(SummerDateOffset, kSummerColumn);
    changeDate(WinterDateOffset, kWinterColumn);
}

} // namespace tess
