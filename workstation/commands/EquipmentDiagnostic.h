#pragma once

#include "common/dispatch/TControllerSlot.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <array>

namespace tess {

// The equipment diagnostic without its window: what the controllers report of themselves and
// their bus modules over three queries (types twice, then states), compared with the modules of
// the site database, turned into the rows of the diagnostic tree and into the updates of the
// supervision table T_MODULES_SUP.
//
// Each controller has 144 module positions, four buses of 36 (position = (bus - 1) × 36 +
// place): places 8 to 23 are the VXM modules at addresses 0 to 15, places 24 to 31 the QRN
// modules 0 to 7 (module m serves readers 2m and 2m + 1). A type byte of 0 or 'N' is no module,
// '1' the first model of its family, anything else the second; bit 7 marks the module abnormal.
// The comparison puts a mark code in the state of an abnormal module, which is also the hint
// of its row.
//
// Every byte is read inside what the controller sent in that dispatch: a position an answer
// does not reach holds no module and no state.
class EquipmentDiagnostic {
public:
    static constexpr int Controllers = 10;
    static constexpr int Positions = 144;
    static constexpr int BusPositions = 36;
    static constexpr int FirstVxmPlace = 8;
    static constexpr int FirstQrnPlace = 24;
    static constexpr int EndQrnPlace = 32;
    static constexpr quint8 NormalModule = 0x51;
    static constexpr quint8 Mark = 0x80;

    // Mark codes, also hint indices: reader modules, then VXM modules (+ 6).
    enum Code {
        codeReaderNotRecognised = 10,
        codeReaderNotTransferred = 11,
        codeReaderDiffers = 12,
        codeReaderNotInDatabase = 13,
        codeVxmNotRecognised = 16,
        codeVxmNotTransferred = 17,
        codeVxmDiffers = 18,
        codeVxmNotInDatabase = 19,
    };
    // Hint indices of the other rows.
    enum Hint {
        hintControllerOk = 0,
        hintNotSelected = 1,
        hintNoAnswer = 2,
        hintControllerFault = 3,
        hintModuleFault = 4,
        hintBusOk = 5,
        hintBusModuleFault = 6,
        hintBusNotRecognised = 7,
        hintReaderOk = 8,
        hintReaderFault = 9,
        hintVxmOk = 14,
        hintVxmFault = 15,
    };
    // Pictures of the state cells.
    enum Picture { picNormal = 0, picFault = 1, picError = 2, picWarning = 3, picNone = -1 };
    enum class Colour { Green, Red, Grey };

    struct Controller {
        bool present = false;  // a CENTRALES row
        bool selected = false; // its letter of CENT_TCP_IP is "O"
        QString model;         // CONFIG_REF
    };

    // One row of the tree: level 0 a controller, 1 a bus, 2 a module. `pictures` holds the
    // picture of each column after the first ("Communication" ...), picNone for an empty cell.
    struct Row {
        int level = 0;
        Colour colour = Colour::Green;
        QString label;
        int hint = 0;
        QList<int> pictures;
    };

    // A module of the site database: its position and the first character of its reference.
    struct DatabaseModule {
        int position = 0;
        char type = 0;
    };

    // One statement on T_MODULES_SUP with its values.
    struct Update {
        QString sql;
        QVariantList values;
    };

    void ClearControllers();
    Controller& ControllerRecord(int controller) { return controllers_[Index(controller)]; }
    const Controller& ControllerRecord(int controller) const {
        return controllers_[Index(controller)];
    }

    // The positions an answer of stored length `length` (received bytes + the link's NUL)
    // counts: 36 (one bus), 72 (two) or 144 (four).
    static int PositionCount(int length);
    static int Place(int position) { return position % BusPositions; }
    static bool IsVxmPlace(int place) { return place >= FirstVxmPlace && place < FirstQrnPlace; }
    static bool IsQrnPlace(int place) { return place >= FirstQrnPlace && place < EndQrnPlace; }
    static bool HoldsModule(quint8 type) { return type != 0 && type != 'N'; }
    // A module state with bit 3 left out is 0x51.
    static bool IsNormal(quint8 state) { return (state & ~0x08) == NormalModule; }

    // The first answer: the types of every answered controller; the table is cleared first.
    void StoreTypes(const std::array<TControllerSlot, Controllers>& received);
    // The second answer: a module only it reports is marked (not recognised).
    void MergeTypes(const std::array<TControllerSlot, Controllers>& received);
    // The third answer: the controllers' states, kept for the tree and the synchronisation.
    void StoreStates(const std::array<TControllerSlot, Controllers>& received);

    // Before the comparison: every marked module of a present and selected controller is not
    // recognised.
    void MarkNotRecognised();
    // The site's modules of one controller: readers (codes 12 differs, 11 not transferred) and
    // VXM modules (18, 17); then the modules the controller reports and the database lacks (13,
    // 19).
    void CompareWithDatabase(int controller, const QList<DatabaseModule>& readers,
                             const QList<DatabaseModule>& vxms);
    // The reader module position of a LECTEURS row, -1 when its bus is none of the four.
    static int ReaderPosition(int numLect, int bus);
    // The position of a T_VXM row, -1 outside the buses or the 16 addresses.
    static int VxmPosition(int bus, int address);

    // The rows of the tree, controllers 1 to 10; `shown` tells whether an answered controller
    // got a row. Removes the marks from the types, as the rows are made.
    QList<Row> BuildRows(bool* shown = nullptr);
    // The updates of the supervision table, from the states and the types as the rows left them.
    QList<Update> SupervisionUpdates() const;

    quint8 Type(int controller, int position) const;
    quint8 State(int controller, int position) const;
    bool IsAnswered(int controller) const { return answers_[Index(controller)].answered; }

private:
    struct Answer {
        bool answered = false; // the states query was answered with 0x07
        bool other = false;    // answered with anything else
        int length = 0;        // its stored length
        quint8 controllerState = 0;
        std::array<quint8, Positions> states{};
    };
    using Types = std::array<quint8, Positions>;

    static int Index(int controller) { return qBound(1, controller, Controllers) - 1; }
    void ControllerRows(int controller, QList<Row>& rows);

    std::array<Controller, Controllers> controllers_{};
    std::array<Types, Controllers> types_{};
    std::array<Answer, Controllers> answers_{};
};

} // namespace tess
