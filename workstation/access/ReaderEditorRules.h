#pragma once

#include <QString>
#include <QVariant>

namespace tess {

// The rules of the reader editor without its widgets: where a reader number is connected, what
// the module's model shows, and how the letter columns turn into list entries and back.
class ReaderEditorRules {
public:
    // "Raccordement : Centrale c, Bus b, Adresse a, Lecteur r" of reader number `reader`
    // (controller reader div 64 + 1, bus (reader mod 64) div 16 + 1, module address
    // (reader mod 16) div 2, reader (reader mod 2) + 1).
    static QString ConnectionText(qint32 reader);

    // The second reader of a 4330 module drives no door of its own: no settings page, no free
    // access, crisis or airlock.
    static bool HasDoorSettings(qint32 moduleModel, qint32 reader);
    // Which anti-passback mode list the model shows: the 4330's ("D" off, "E" on), the 4350's
    // ("D" off, "E" entry, "S" exit), or none for any other model.
    static bool ShowsMode4330(qint32 moduleModel);
    static bool ShowsMode4350(qint32 moduleModel);

    // The entry of a `MODE_APB` letter (read trimmed) in the 4330 list or the 4350 list; -1 for
    // any other letter.
    static int ModeIndex(const QVariant& column, bool entryExit);
    // The letter of an entry: "E" (and "S" in the 4350 list), "D" for entry 0 and no selection.
    static QString ModeLetter(int index, bool entryExit);

    // `POUS_ENTREE`: "N" not used, "O" day and night, "M" in free mode.
    static int PushButtonIndex(const QVariant& column);
    static QString PushButtonLetter(int index);

    // The buses of the controller's model offered for the associated equipment: 4 on a 6170,
    // else 2.
    static int AssociatedBusCount(const QString& controllerReference);
};

} // namespace tess
