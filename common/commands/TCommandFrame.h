#pragma once

#include "common/commands/TObjectClass.h"
#include "common/link/TControllerRecordHeader.h"

#include <QByteArray>
#include <QDate>
#include <QTime>

namespace tess {

// The operating commands and state queries of the controllers: a 6-byte head (operation,
// object class, four parameter bytes, 0 where unused), followed by data bytes only in the clock
// command (13 bytes in all) and the identifier command (14). Multi-byte numbers go big-endian.
// Each builder starts from its class's constant template and writes the varying bytes, so that
// the command windows, the enrolment dialogs, the identifier editor and the gateway send the
// same bytes for the same action. Numbers are cut to the bytes they travel in.
class TCommandFrame {
public:
    static constexpr int HeadSize = 6;
    static constexpr int ClockCommandSize = 13;
    static constexpr int IdentifierCommandSize = 14;
    static constexpr int IdentifierDigitBytes = 8;

    // The 6-byte template of a class: operation, class, parameters 0.
    static QByteArray Template(TFrameOperation operation, TObjectClass objectClass);

    // --- clock: 07 01 01 00 00 00; 08 01 01 00 00 00 + mode letter, yy mm dd hh nn ss
    static QByteArray ClockQuery();
    // `modeLetter`: 'O' synchronised with the workstation, 'S' time server, 'N' manual.
    static QByteArray ClockCommand(char modeLetter, const QDate& date, const QTime& time);

    // --- readers: 07 02 01 00 00 00; 08 02 p1 p2 00 r
    enum class TReaderAction {
        Open,
        Validate,
        Exclude,
        Controlled,
        Free,
        Blocked,
        EnrolOn,
        EnrolOff
    };
    static QByteArray ReaderQuery();
    // For the reader NUM_LECT; the frame goes to ReaderController(numLect) alone.
    static QByteArray ReaderCommand(TReaderAction action, int numLect);
    // NUM_LECT = (controller - 1) × 64 + index within the controller.
    static int ReaderController(int numLect);
    static int ReaderIndex(int numLect);

    // --- anti-passback zones: 07 03 01 00 00 00; 08 03 p1 p2 00 (zone - 1)
    enum class TApbZoneAction { Validate, Exclude, ResetCount };
    static QByteArray ApbZoneQuery();
    // `zone`: APB_ID, from 1.
    static QByteArray ApbZoneCommand(TApbZoneAction action, int zone);

    // --- users: bytes 4, 5 = NUMERO - 1
    static QByteArray UserLocalisationQuery(int numero);
    // `status`: 0 forbidden, 1 authorised, 2 tracking, 4 visitor (3, accompanied, is never sent).
    static QByteArray UserStatusCommand(int status, int numero);
    static QByteArray UserApbResetCommand(int numero);

    // --- identifiers: 08 05 BDG_TYPE status (holder NUMERO - 1) + BDG_NUMERO packed in 8 bytes
    // `status`: BDG_STATUT as saved, or 5 when the identifier is taken off its holder.
    static QByteArray IdentifierCommand(int type, int status, int holderNumero,
                                        const QByteArray& bdgNumero);

    // --- reader groups to lift groups: 07 k 01 00 00 00; 08 k 01 ('O' | 'E') 00 index
    static QByteArray ValidationQuery(TObjectClass objectClass);
    static QByteArray ValidationCommand(TObjectClass objectClass, bool validate, int index);
    // The index of an entity in the frames and the answers: its number - 1, except families,
    // which count from 0 and go by FAM_ID itself.
    static int EntityIndex(TObjectClass objectClass, int number);

    // --- crisis mode: 07 0E 01 00 00 00; 08 0E 01 ('O' | 'N') 00 00
    static QByteArray CrisisQuery();
    static QByteArray CrisisCommand(bool activate);

    // --- factory commands of one controller: 08 10 p1 00 00 00
    enum class TFactoryAction { EraseSettings = 1, Restart = 4, RecoverHistory = 5 };
    static QByteArray FactoryCommand(TFactoryAction action);

    // --- equipment diagnostic: 07 11 step 00 00 00, step 1 to 3
    static QByteArray DiagnosticQuery(int step);

    // --- start-up status check: 07 15 00 00 00 00, carried inside the login
    static QByteArray StatusCheck();
};

} // namespace tess
