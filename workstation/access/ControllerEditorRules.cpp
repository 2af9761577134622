/*
 * Converts the controller editor's port, address, time zone and letter controls to column values
 * and back, without keeping any state. Text that a column cannot take is handled differently by
 * each: a port is refused, an address is forced into range, and an unreadable time zone falls back
 * to a default.
 */
#include "workstation/access/ControllerEditorRules.h"

#include "common/IpAddressControl.h"

namespace tess {

namespace {
constexpr int kHighestPort = 65535;
constexpr int kZoneSpan = 12;
} // namespace

bool ControllerEditorRules::PortToColumn(const QString& text, QVariant& column) {
    if (text.isEmpty()) {
        column = QVariant();
        return true;
    }
    bool number = false;
    const int value = text.toInt(&number);
    if (!number || value < 0 || value > kHighestPort)
        return false;
    // The text is stored, not the number, so leading zeros typed by the operator remain.
    column = text;
    return true;
}

QString ControllerEditorRules::AddressToControl(const QVariant& column) {
    const QString text = column.toString().trimmed();
    if (!IsIpv4Address(text))
        return {};
    QStringList fields;
    // Going through a number drops leading zeros (010 becomes 10), so the comparisons below see
    // one spelling of each address.
    for (const QString& field : text.split(QLatin1Char('.')))
        fields << QString::number(field.toInt());
    const QString address = fields.join(QLatin1Char('.'));
    if (address == QLatin1String("0.0.0.0") || address == QLatin1String("255.255.255.255"))
        return {};
    return address;
}

QVariant ControllerEditorRules::ControlToAddress(const QString& text) {
    QStringList fields = text.split(QLatin1Char('.'));
    while (fields.size() < 4)
        fields << QString();
    QStringList numbers;
    for (int i = 0; i < 4; ++i)
        numbers << QString::number(qBound(0, fields[i].toInt(), 255));
    const QString address = numbers.join(QLatin1Char('.'));
    if (address == QLatin1String("0.0.0.0"))
        return QVariant();
    return address;
}

QStringList ControllerEditorRules::TimeZoneItems() {
    QStringList items;
    // The 25 items run in order, so an item's index is its offset plus 12; both conversions below
    // rely on it.
    for (int offset = -kZoneSpan; offset <= kZoneSpan; ++offset) {
        if (offset == 0)
            items << QStringLiteral("UTC  00:00");
        else
            items << QStringLiteral("UTC %1%2:00")
                         .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                         .arg(qAbs(offset), 2, 10, QLatin1Char('0'));
    }
    return items;
}

int ControllerEditorRules::TimeZoneIndex(const QVariant& column) {
    bool number = false;
    int offset = column.toString().trimmed().toInt(&number);
    if (!number)
        offset = 1;
    if (offset < -kZoneSpan || offset > kZoneSpan)
        return -1;
    return offset + kZoneSpan;
}

QString ControllerEditorRules::TimeZoneText(int index) {
    const int offset = index - kZoneSpan;
    // The sign is always written: item 12 gives "+0", which `TimeZoneIndex` reads back as item 12.
    return QString::asprintf("%+d", offset);
}

int ControllerEditorRules::LetterIndex(const QVariant& column, const QString& letters) {
    const QString text = column.toString().trimmed();
    if (text.isEmpty())
        return -1;
    // The comparison is case-sensitive.
    return static_cast<int>(letters.indexOf(text.at(0)));
}

QString ControllerEditorRules::IndexLetter(int index, const QString& letters) {
    return index >= 0 && index < letters.size() ? QString(letters.at(index)) : QString();
}

} // namespace tess
