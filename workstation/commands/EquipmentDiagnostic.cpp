/*
 * Turns the raw answers of the controllers into coloured rows for a tree of controllers, buses and
 * modules, and into updates of the supervision table. Module types and states are kept per
 * controller and position; a mark bit on a type flags a position whose state is to be read as a
 * diagnostic code. Types are stored and then merged, and states are stored; only after that can
 * marks be turned into codes and the database comparison follow, since storing states drops
 * earlier codes. Building the rows comes last because it clears the marks.
 */
#include "workstation/commands/EquipmentDiagnostic.h"

#include "common/commands/TCommandAnswer.h"
#include "common/records/TEquipmentNumbering.h"

namespace tess {

namespace {

constexpr int kStatesOffset = 7; // module states follow the controller's state byte

bool IsCode(quint8 state, std::initializer_list<int> codes) {
    for (const int code : codes)
        if (state == code)
            return true;
    return false;
}

// Bits of a controller's state byte.
constexpr quint8 kTamper = 0x01;
constexpr quint8 kCan = 0x04;
constexpr quint8 kMains = 0x10;
constexpr quint8 kLowVoltage = 0x40;

// The two-bit fields of a module state: 01 is normal.
bool FieldNormal(quint8 state, int shift) {
    // For example 0x91 is normal at shifts 0 and 4, where it holds 01, and not at shift 6, where
    // it holds 10.
    return ((state >> shift) & 0x03) == 0x01;
}

// The limits are those of PositionCount and must change with them: 71 gives 6130, 72 gives 6150
// and 144 gives 6170.
QString ControllerModel(int length) {
    if (length < 72)
        return QString::fromUtf8("6130 n° : ");
    if (length < 144)
        return QString::fromUtf8("6150 n° : ");
    return QString::fromUtf8("6170 n° : ");
}

} // namespace

void EquipmentDiagnostic::ClearControllers() {
    controllers_.fill(Controller());
}

int EquipmentDiagnostic::PositionCount(int length) {
    if (length < 72)
        return BusPositions;
    if (length < 144)
        return 2 * BusPositions;
    return Positions;
}

quint8 EquipmentDiagnostic::Type(int controller, int position) const {
    return position >= 0 && position < Positions ? types_[Index(controller)][position] : 0;
}

quint8 EquipmentDiagnostic::State(int controller, int position) const {
    return position >= 0 && position < Positions ? answers_[Index(controller)].states[position] : 0;
}

// Hands each type a query answer holds to `take` (controller index, position, type): the
// positions its length counts, as far as the bytes the controller sent reach.
template <typename Take>
void EachReportedType(const std::array<TControllerSlot, EquipmentDiagnostic::Controllers>& received,
                      Take take) {
    for (int c = 0; c < EquipmentDiagnostic::Controllers; ++c) {
        const TCommandAnswer answer(received[c]);
        if (!answer.IsQueryAnswer())
            continue;
        const int count = EquipmentDiagnostic::PositionCount(answer.StoredLength());
        for (int p = 0; p < count; ++p) {
            const std::optional<quint8> type = answer.State(p);
            if (!type)
                break;
            take(c, p, *type);
        }
    }
}

void EquipmentDiagnostic::StoreTypes(const std::array<TControllerSlot, Controllers>& received) {
    for (Types& types : types_)
        types.fill(0);
    EachReportedType(received, [this](int c, int p, quint8 type) { types_[c][p] = type; });
}

// Fills only positions that still hold no module and marks what it adds, so a type kept by
// StoreTypes is not replaced. It must run after StoreTypes, which would wipe the marks.
void EquipmentDiagnostic::MergeTypes(const std::array<TControllerSlot, Controllers>& received) {
    EachReportedType(received, [this](int c, int p, quint8 type) {
        if (!HoldsModule(types_[c][p]) && HoldsModule(type))
            types_[c][p] = quint8(type + Mark);
    });
}

// Sorts each slot three ways: no answer leaves the defaults, an answer of another kind only sets
// other, and a query answer is unpacked. BuildRows relies on the difference between the first two.
void EquipmentDiagnostic::StoreStates(const std::array<TControllerSlot, Controllers>& received) {
    for (int c = 0; c < Controllers; ++c) {
        Answer& kept = answers_[c];
        kept = Answer();
        const TCommandAnswer answer(received[c]);
        if (!answer.IsAnswered())
            continue;
        if (!answer.IsQueryAnswer()) {
            kept.other = true;
            continue;
        }
        kept.answered = true;
        kept.length = answer.StoredLength();
        // State(0) is taken as the controller's state here, while EachReportedType takes it as the
        // first module type, so the two must not be given the same answers.
        kept.controllerState = answer.State(0).value_or(0);
        // A state the answer does not reach is none (0), never a stale byte of the slot.
        for (int p = 0; p < Positions; ++p)
            kept.states[p] = answer.Byte(kStatesOffset + p).value_or(0);
    }
}

// Replaces the states of marked positions with codes. It must follow StoreStates, which resets
// them, and precede CompareWithDatabase, whose own codes it would overwrite.
void EquipmentDiagnostic::MarkNotRecognised() {
    for (int c = 0; c < Controllers; ++c) {
        if (!controllers_[c].present || !controllers_[c].selected)
            continue;
        for (int p = 0; p < Positions; ++p) {
            if (!(types_[c][p] & Mark))
                continue;
            if (IsQrnPlace(Place(p)))
                answers_[c].states[p] = codeReaderNotRecognised;
            else if (IsVxmPlace(Place(p)))
                answers_[c].states[p] = codeVxmNotRecognised;
        }
    }
}

int EquipmentDiagnostic::ReaderPosition(int numLect, int bus) {
    if (numLect < 0 || !TEquipmentNumbering::IsBus(bus))
        return -1;
    // Two reader numbers share one place. For example 20 and 21 on bus 2 both give BusPositions +
    // FirstQrnPlace + 2: 21 % 16 is 5, and 5 / 2 is 2.
    return (bus - 1) * BusPositions + FirstQrnPlace + ((numLect % 64) % 16) / 2;
}

int EquipmentDiagnostic::VxmPosition(int bus, int address) {
    if (!TEquipmentNumbering::IsBus(bus) || !TEquipmentNumbering::IsModuleAddress(address))
        return -1;
    return (bus - 1) * BusPositions + FirstVxmPlace + address;
}

void EquipmentDiagnostic::CompareWithDatabase(int controller, const QList<DatabaseModule>& readers,
                                              const QList<DatabaseModule>& vxms) {
    const int c = Index(controller);
    Types& types = types_[c];
    auto& states = answers_[c].states;
    std::array<quint8, Positions> known{};
    const auto compare = [&](const QList<DatabaseModule>& modules, quint8 differs,
                             quint8 notTransferred) {
        for (const DatabaseModule& module : modules) {
            if (module.position < 0 || module.position >= Positions)
                continue;
            const int p = module.position;
            const quint8 type = quint8(module.type);
            known[p] = type;
            if (HoldsModule(types[p])) {
                // The mark is stripped first, since MergeTypes may have set it. A reported '1'
                // against a stored '2' keeps the reported type and takes the differs code.
                if (type != (types[p] & ~Mark)) {
                    types[p] |= Mark;
                    states[p] = differs;
                }
            } else {
                // Nothing was reported here, so the stored type is put in; without it
                // ControllerRows would find no module and leave it out of the tree.
                types[p] = quint8(type | Mark);
                states[p] = notTransferred;
            }
        }
    };
    compare(readers, codeReaderDiffers, codeReaderNotTransferred);
    compare(vxms, codeVxmDiffers, codeVxmNotTransferred);
    for (int p = 0; p < Positions; ++p) {
        if (!HoldsModule(types[p]) || known[p] != 0)
            continue;
        types[p] |= Mark;
        if (IsQrnPlace(Place(p)))
            states[p] = codeReaderNotInDatabase;
        else if (IsVxmPlace(Place(p)))
            states[p] = codeVxmNotInDatabase;
    }
}

// Not const, because ControllerRows clears the marks as it goes. A second call would read the
// codes left in the states as plain module states, so build the rows once per diagnosis.
QList<EquipmentDiagnostic::Row> EquipmentDiagnostic::BuildRows(bool* shown) {
    QList<Row> rows;
    bool anyShown = false;
    for (int controller = 1; controller <= Controllers; ++controller) {
        const Answer& answer = answers_[controller - 1];
        const Controller& record = controllers_[controller - 1];
        // An answered controller gets its full branch, a silent one in the records a single row,
        // and one with another kind of answer none. Only the first case sets shown.
        if (answer.answered) {
            ControllerRows(controller, rows);
            anyShown = true;
        } else if (!answer.other && record.present) {
            Row row;
            row.colour = record.selected ? Colour::Red : Colour::Grey;
            row.hint = record.selected ? hintNoAnswer : hintNotSelected;
            const QString model = record.model == QLatin1String("6130")   ? QStringLiteral("6130")
                                  : record.model == QLatin1String("6150") ? QStringLiteral("6150")
                                                                          : QStringLiteral("6170");
            row.label = QStringLiteral("Centrale JXR ") + model + QString::fromUtf8(" n° : ") +
                        QString::number(controller);
            rows << row;
        }
    }
    if (shown)
        *shown = anyShown;
    return rows;
}

void EquipmentDiagnostic::ControllerRows(int controller, QList<Row>& rows) {
    const int c = controller - 1;
    const Answer& answer = answers_[c];
    Types& types = types_[c];
    const quint8 s = answer.controllerState;

    Row head;
    // Any bit but kCan turns the controller red: 0x04 passes, 0x41 does not. Module states are
    // looked at for this row only when it passes.
    if (s & ~kCan) {
        head.colour = Colour::Red;
        head.hint = hintControllerFault;
    } else {
        head.colour = Colour::Green;
        head.hint = hintControllerOk;
        // Only states the answer has room for are checked: a length of 27 leaves 20 positions
        // after the 7 leading bytes, and a length of 7 or less leaves none.
        const int checked = qMin(answer.length - kStatesOffset, int(Positions));
        for (int p = 0; p < checked; ++p) {
            if (HoldsModule(types[p]) && !IsNormal(answer.states[p])) {
                head.colour = Colour::Red;
                head.hint = hintModuleFault;
                break;
            }
        }
    }
    head.label = QStringLiteral("Centrale JXR ") + ControllerModel(answer.length) +
                 QString::number(controller);
    // Same column order as the module rows, which show their 0x04 bit in the first column; the
    // controller has picNone there.
    head.pictures = {picNone, (s & kTamper) ? picFault : picNormal,
                     (s & kLowVoltage) ? picFault : picNormal, (s & kMains) ? picFault : picNormal};
    rows << head;

    for (int bus = 1; bus <= TEquipmentNumbering::Buses; ++bus) {
        const int first = (bus - 1) * BusPositions;
        bool any = false;
        // 0 stands for no fault, so both hints must be non-zero. The last faulty position of the
        // bus decides which one is shown.
        int fault = 0;
        for (int p = first; p < first + BusPositions; ++p) {
            if (!HoldsModule(types[p]))
                continue;
            any = true;
            if (types[p] & Mark)
                fault = hintBusNotRecognised;
            else if (!IsNormal(answer.states[p]))
                fault = hintBusModuleFault;
        }
        if (!any)
            continue;
        Row busRow;
        busRow.level = 1;
        busRow.colour = fault ? Colour::Red : Colour::Green;
        busRow.hint = fault ? fault : hintBusOk;
        busRow.label = QStringLiteral("Bus : ") + QString::number(bus);
        rows << busRow;

        for (int p = first + FirstVxmPlace; p < first + EndQrnPlace; ++p) {
            if (!HoldsModule(types[p]))
                continue;
            const bool reader = IsQrnPlace(Place(p));
            const quint8 state = answer.states[p];
            const bool firstModel = (types[p] & ~Mark) == '1';
            Row module;
            module.level = 2;
            module.label =
                (reader ? QStringLiteral("QRN ") : QStringLiteral("VXM ")) +
                (reader ? (firstModel ? QStringLiteral("4330") : QStringLiteral("4350"))
                        : (firstModel ? QStringLiteral("4310") : QStringLiteral("4390"))) +
                QString::fromUtf8(" n° : ") +
                QString::number(Place(p) - (reader ? FirstQrnPlace : FirstVxmPlace));
            if (types[p] & Mark) {
                const bool warning =
                    IsCode(state, {codeReaderNotTransferred, codeReaderNotInDatabase,
                                   codeVxmNotTransferred, codeVxmNotInDatabase});
                module.colour = warning ? Colour::Grey : Colour::Red;
                module.pictures = {warning ? picWarning : picError};
                // A marked state is a diagnostic code and doubles as the hint, so code and hint
                // numbers must stay the same.
                module.hint = state;
                // Cleared only now, after the bus row above has read the marks.
                types[p] &= quint8(~Mark);
            } else {
                const bool normal = IsNormal(state);
                module.colour = normal ? Colour::Green : Colour::Red;
                module.hint = reader ? (normal ? hintReaderOk : hintReaderFault)
                                     : (normal ? hintVxmOk : hintVxmFault);
                module.pictures = {(state & 0x04) ? picFault : picNormal,
                                   FieldNormal(state, 0) ? picNormal : picFault,
                                   FieldNormal(state, 6) ? picNormal : picFault,
                                   FieldNormal(state, 4) ? picNormal : picFault};
            }
            rows << module;
        }
    }
}

// Only builds the statements; running them is up to the caller. States are decoded as raw bits, so
// they are expected before any code has replaced them.
QList<EquipmentDiagnostic::Update> EquipmentDiagnostic::SupervisionUpdates() const {
    QList<Update> updates;
    for (int c = 0; c < Controllers; ++c) {
        const Answer& answer = answers_[c];
        if (!answer.answered)
            continue;
        const int controller = c + 1;
        const quint8 s = answer.controllerState;
        // Values follow the order of the placeholders: a state of 0x41 gives 305, 325 and 328.
        // TYPE_MOD is 0 for a controller, 2 for a VXM and 3 for a reader.
        updates << Update{QStringLiteral("UPDATE T_MODULES_SUP SET TAMPER = ? , T_BASSE = ? , "
                                         "D_SECTEUR = ? WHERE TYPE_MOD = ? AND MOD_ID = ?"),
                          {(s & kTamper) ? 305 : 306, (s & kLowVoltage) ? 325 : 326,
                           (s & kMains) ? 327 : 328, 0, controller}};
        for (int bus = 0; bus < TEquipmentNumbering::Buses; ++bus) {
            for (int place = FirstVxmPlace; place < EndQrnPlace; ++place) {
                const int p = bus * BusPositions + place;
                if (!HoldsModule(types_[c][p]))
                    continue;
                const quint8 state = answer.states[p];
                const bool reader = IsQrnPlace(place);
                // The reverse of ReaderPosition: readers take two numbers per place, VXMs one. Bus
                // index 1 and the third QRN place give FirstNumber + 16 + 4.
                const int id = TEquipmentNumbering::FirstNumber(controller) + bus * 16 +
                               (reader ? 2 * (place - FirstQrnPlace) : place - FirstVxmPlace);
                updates << Update{
                    QStringLiteral("UPDATE T_MODULES_SUP SET COM = ? , TAMPER = ? , T_BASSE = ? , "
                                   "D_SECTEUR = ? WHERE TYPE_MOD = ? AND MOD_ID = ?"),
                    {(state & 0x04) ? 313 : 314, FieldNormal(state, 0) ? 308 : 307,
                     FieldNormal(state, 6) ? 310 : 309, FieldNormal(state, 4) ? 312 : 311,
                     reader ? 3 : 2, id}};
            }
        }
    }
    return updates;
}

} // namespace tess
