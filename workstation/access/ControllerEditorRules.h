#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tess {

// The rules of the controller editor without its widgets: how its unbound controls (ports,
// IP addresses, the time zone, the one-letter choices) turn into `CENTRALES` columns and back.
class ControllerEditorRules {
public:
    // Port edits: empty stores NULL; a decimal value 0 to 65535 is stored as typed; anything
    // else is refused (false, `column` untouched).
    static bool PortToColumn(const QString& text, QVariant& column);

    // An address column as its control shows it: the dotted address, or blank when the text
    // is not an address or is 0.0.0.0 or 255.255.255.255.
    static QString AddressToControl(const QVariant& column);
    // A control's address as its column stores it: its four fields (a blank field counts as
    // 0) in dotted text, NULL for 0.0.0.0 (so for a blank control).
    static QVariant ControlToAddress(const QString& text);

    // "UTC -12:00" to "UTC +12:00" by hours, item 12 "UTC  00:00".
    static QStringList TimeZoneItems();
    // The item of a stored offset ("+1" item 13; a text that is not a number counts as 1);
    // -1 when the offset lies outside -12 to +12.
    static int TimeZoneIndex(const QVariant& column);
    // "%+d" of the item's offset ("+1", "+0", "-5").
    static QString TimeZoneText(int index);

    // One-letter columns shown as combo items or radio buttons: the item of `letter` among
    // `letters` (its first character compared), -1 when none; and back.
    static int LetterIndex(const QVariant& column, const QString& letters);
    static QString IndexLetter(int index, const QString& letters);
};

} // namespace tess
