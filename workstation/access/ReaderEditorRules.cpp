/*
 * Stateless rules that translate stored reader values into what the editor shows and back. A
 * reader number is split by division into its place on the site, while the letter columns go
 * through the shared letter and index helpers with one letter string per list.
 */
#include "workstation/access/ReaderEditorRules.h"

#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/access/ControllerEditorRules.h"
#include "workstation/access/EquipmentNodeTag.h"
#include "workstation/access/EquipmentTree.h"

namespace tess {

namespace {

// lstTextes 12 "Adresse", 19 "Centrale", 90 "Bus".
constexpr int kTextAddress = 12;
constexpr int kTextController = 19;
constexpr int kTextBus = 90;

// The position of a letter is its list entry: in "DES", D is 0, E is 1 and S is 2. Reordering a
// string means reordering the matching list as well.
const QString ModeLetters4330 = QStringLiteral("DE");
const QString ModeLetters4350 = QStringLiteral("DES");
const QString PushButtonLetters = QStringLiteral("NOM");

} // namespace

// Reader numbers count from 0, so reader 0 is controller 1, bus 1, address 0, reader 1. Reader 91
// gives controller 2, bus 2 (27 div 16 + 1), address 5 (11 div 2) and reader 2.
QString ReaderEditorRules::ConnectionText(qint32 reader) {
    const qint32 controller = reader / 64 + 1;
    const qint32 bus = (reader % 64) / 16 + 1;
    const qint32 address = (reader % 16) / 2;
    const qint32 slot = reader % 2 + 1;
    // Each `arg` fills the lowest numbered marker left, so the calls must stay in marker order.
    return TextTranslation::Localised(
               QStringLiteral("Raccordement : %1 %2, %3 %4, %5 %6, Lecteur %7"))
        .arg(MessageTable::Textes(kTextController))
        .arg(controller)
        .arg(MessageTable::Textes(kTextBus))
        .arg(bus)
        .arg(MessageTable::Textes(kTextAddress))
        .arg(address)
        .arg(slot);
}

bool ReaderEditorRules::HasDoorSettings(qint32 moduleModel, qint32 reader) {
    // An odd number is the second reader of its module, the one `ConnectionText` shows as 2.
    return !(moduleModel == EquipmentModel::ReaderModule4330 && reader % 2 == 1);
}

bool ReaderEditorRules::ShowsMode4330(qint32 moduleModel) {
    return moduleModel == EquipmentModel::ReaderModule4330;
}

bool ReaderEditorRules::ShowsMode4350(qint32 moduleModel) {
    return moduleModel == EquipmentModel::ReaderModule4350;
}

int ReaderEditorRules::ModeIndex(const QVariant& column, bool entryExit) {
    return ControllerEditorRules::LetterIndex(column,
                                              entryExit ? ModeLetters4350 : ModeLetters4330);
}

QString ReaderEditorRules::ModeLetter(int index, bool entryExit) {
    const QString letter =
        ControllerEditorRules::IndexLetter(index, entryExit ? ModeLetters4350 : ModeLetters4330);
    // The fallback means a mode column is never given an empty letter.
    return letter.isEmpty() ? QStringLiteral("D") : letter;
}

int ReaderEditorRules::PushButtonIndex(const QVariant& column) {
    return ControllerEditorRules::LetterIndex(column, PushButtonLetters);
}

QString ReaderEditorRules::PushButtonLetter(int index) {
    // Unlike `ModeLetter`, there is no fallback here: the helper's answer is returned as it is.
    return ControllerEditorRules::IndexLetter(index, PushButtonLetters);
}

int ReaderEditorRules::AssociatedBusCount(const QString& controllerReference) {
    return EquipmentTree::ControllerModel(controllerReference.trimmed()) ==
                   EquipmentModel::Controller6170
               ? 4
               : 2;
}

} // namespace tess
