/*
 * Builds the byte strings that the dispatcher later queues and sends. The public builders reduce
 * to Template, mostly through Frame, which fills the four parameter bytes; UserFrame adds the
 * split of a user number, and the clock and identifier commands append their data after the head.
 * Nothing here keeps state or sends anything, and a frame does not name its controller: the caller
 * passes that separately.
 */
#include "common/commands/TCommandFrame.h"

#include "common/records/RecordPacking.h"

namespace tess {

namespace {

constexpr int kReadersPerController = 64;

// Keeps the low eight bits without reporting a loss: 300 becomes 0x2C, so a caller must keep
// single-byte values within 0 to 255.
char Byte(int value) {
    return static_cast<char>(value & 0xFF);
}

// A frame of the class with its parameter bytes 2 to 5.
QByteArray Frame(TFrameOperation operation, TObjectClass objectClass, int p1, int p2, int p3,
                 int p4) {
    QByteArray frame = TCommandFrame::Template(operation, objectClass);
    frame[2] = Byte(p1);
    frame[3] = Byte(p2);
    frame[4] = Byte(p3);
    frame[5] = Byte(p4);
    return frame;
}

// Bytes 4 and 5 of the user frames: NUMERO - 1, big-endian.
QByteArray UserFrame(TFrameOperation operation, int p1, int p2, int numero) {
    // Numbers count from 1 and travel from 0. For numero 300 the index is 299, or 0x012B, so byte
    // 4 is 0x01 and byte 5 is 0x2B; Frame masks both values.
    const int index = numero - 1;
    return Frame(operation, ocUsers, p1, p2, index >> 8, index);
}

} // namespace

QByteArray TCommandFrame::Template(TFrameOperation operation, TObjectClass objectClass) {
    QByteArray frame(HeadSize, '\0');
    frame[0] = Byte(operation);
    frame[1] = Byte(objectClass);
    return frame;
}

QByteArray TCommandFrame::ClockQuery() {
    return Frame(opQuery, ocClock, 1, 0, 0, 0);
}

QByteArray TCommandFrame::ClockCommand(char modeLetter, const QDate& date, const QTime& time) {
    QByteArray frame = Frame(opCommand, ocClock, 1, 0, 0, 0);
    // Seven bytes follow the head, in the order in which TCommandAnswer::Clock reads the first
    // seven states.
    frame.append(modeLetter);
    // Only the year within the century travels: 2031 is sent as 31.
    frame.append(Byte(date.year() % 100));
    frame.append(Byte(date.month()));
    frame.append(Byte(date.day()));
    frame.append(Byte(time.hour()));
    frame.append(Byte(time.minute()));
    frame.append(Byte(time.second()));
    return frame;
}

QByteArray TCommandFrame::ReaderQuery() {
    return Frame(opQuery, ocReaders, 1, 0, 0, 0);
}

QByteArray TCommandFrame::ReaderCommand(TReaderAction action, int numLect) {
    // p1 selects what is changed and p2 gives the new value. The operating modes 1 to 3 are the
    // same codes that TCommandAnswer::DecodeReaderState finds in bits 4-3 of a reader state.
    static const struct {
        TReaderAction action;
        int p1;
        int p2;
    } parameters[] = {
        {TReaderAction::Open, 2, 0},      {TReaderAction::Validate, 1, 'O'},
        {TReaderAction::Exclude, 1, 'E'}, {TReaderAction::Controlled, 3, 1},
        {TReaderAction::Free, 3, 2},      {TReaderAction::Blocked, 3, 3},
        {TReaderAction::EnrolOn, 4, 'E'}, {TReaderAction::EnrolOff, 4, 'F'},
    };
    // An action with no entry in the table would leave both parameters at 0.
    int p1 = 0;
    int p2 = 0;
    for (const auto& entry : parameters) {
        if (entry.action == action) {
            p1 = entry.p1;
            p2 = entry.p2;
        }
    }
    // The frame carries only the index within the controller. NUM_LECT 130 gives index 2 on
    // controller 3, and index 2 exists on other controllers too, so the frame must go to
    // ReaderController(numLect) and not to all targets.
    return Frame(opCommand, ocReaders, p1, p2, 0, ReaderIndex(numLect));
}

int TCommandFrame::ReaderController(int numLect) {
    return numLect / kReadersPerController + 1;
}

int TCommandFrame::ReaderIndex(int numLect) {
    return numLect % kReadersPerController;
}

QByteArray TCommandFrame::ApbZoneQuery() {
    return Frame(opQuery, ocApbZones, 1, 0, 0, 0);
}

QByteArray TCommandFrame::ApbZoneCommand(TApbZoneAction action, int zone) {
    switch (action) {
    case TApbZoneAction::Validate:
        return Frame(opCommand, ocApbZones, 1, 'O', 0, zone - 1);
    case TApbZoneAction::Exclude:
        return Frame(opCommand, ocApbZones, 1, 'E', 0, zone - 1);
    case TApbZoneAction::ResetCount:
        // The reset leaves the switch for the last return, which also gives the function a result
        // for a value outside the enumeration.
        break;
    }
    return Frame(opCommand, ocApbZones, 2, 0, 0, zone - 1);
}

QByteArray TCommandFrame::UserLocalisationQuery(int numero) {
    return UserFrame(opQuery, 1, 0, numero);
}

QByteArray TCommandFrame::UserStatusCommand(int status, int numero) {
    return UserFrame(opCommand, 1, status, numero);
}

QByteArray TCommandFrame::UserApbResetCommand(int numero) {
    return UserFrame(opCommand, 2, 0, numero);
}

QByteArray TCommandFrame::IdentifierCommand(int type, int status, int holderNumero,
                                            const QByteArray& bdgNumero) {
    const int holder = holderNumero - 1;
    QByteArray frame = Frame(opCommand, ocIdentifiers, type, status, holder >> 8, holder);
    // The eight bytes are added before packing, because PackDigits is handed the frame with a
    // position and a width: 6 + 8 makes the 14 bytes of the command.
    frame.append(QByteArray(IdentifierDigitBytes, '\0'));
    RecordPacking::PackDigits(bdgNumero, frame, HeadSize, IdentifierDigitBytes);
    return frame;
}

QByteArray TCommandFrame::ValidationQuery(TObjectClass objectClass) {
    return Frame(opQuery, objectClass, 1, 0, 0, 0);
}

QByteArray TCommandFrame::ValidationCommand(TObjectClass objectClass, bool validate, int index) {
    // The index goes out as given; the caller converts the entity number with EntityIndex first,
    // or the command names the neighbouring entity.
    return Frame(opCommand, objectClass, 1, validate ? 'O' : 'E', 0, index);
}

int TCommandFrame::EntityIndex(TObjectClass objectClass, int number) {
    // Number 5 gives index 5 for a family and 4 for the other classes.
    return objectClass == ocFamilies ? number : number - 1;
}

QByteArray TCommandFrame::CrisisQuery() {
    return Frame(opQuery, ocCrisis, 1, 0, 0, 0);
}

QByteArray TCommandFrame::CrisisCommand(bool activate) {
    // Leaving crisis mode is sent as 'N', not as the 'E' of the validation commands.
    return Frame(opCommand, ocCrisis, 1, activate ? 'O' : 'N', 0, 0);
}

QByteArray TCommandFrame::FactoryCommand(TFactoryAction action) {
    // The enumerator values are the parameter byte itself, so renumbering them changes the
    // command: Restart gives 08 10 04 00 00 00.
    return Frame(opCommand, ocFactory, static_cast<int>(action), 0, 0, 0);
}

QByteArray TCommandFrame::DiagnosticQuery(int step) {
    return Frame(opQuery, ocDiagnostic, step, 0, 0, 0);
}

QByteArray TCommandFrame::StatusCheck() {
    // Parameter byte 2 stays 0 here, unlike the state queries, which set it to 1.
    // TControllerDispatcher recognises this frame by its first two bytes.
    return Template(opQuery, ocStatusCheck);
}

} // namespace tess
