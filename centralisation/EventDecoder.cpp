/*
 * Decodes a frame in fixed steps over members that hold the frame, its catalogue row and the event
 * being filled. Each step asks the row which keyword stands at a position, reads the number from
 * that position's bytes, and gets the label from the lookups or the numbered texts. Position 1
 * lies in bytes 16 and 17, positions 2 and 3 in bytes 18 and 19. The order matters, because a
 * later step may clear or replace what an earlier one wrote.
 */
#include "centralisation/EventDecoder.h"

#include "centralisation/ControllerEventFrame.h"
#include "centralisation/ServiceLog.h"

#include <QVariant>

namespace tess {

namespace {

// Texts of the decoding (French n, Spanish 1000 + n).
enum Text {
    ControllerPrefix = 218,
    ReaderType = 223,
    ModuleError = 224,
    UserAtOtherPosition = 228,
    KeypadType = 229,
    KeypadPrefix = 230,
    VxmPrefix = 232,
    ThresholdMark = 251,
    VersionPrefix = 252,
    ReaderEntry = 255,
    ReaderExit = 256,
    EnrolmentReader = 257,
    EnrolmentType = 258,
    ListType = 259,
};

// Module types of frame byte 16.
constexpr int KeypadModule = 1;
constexpr int VxmModule = 2;
constexpr int ReaderModule = 3;

constexpr int ShortFrameSize = 22;
// Frame byte 13 below this: a short frame.
constexpr int LongFrameSizeFrom = 23;
// The identifier type rows of the catalogue follow this code; the type is added to it.
constexpr int IdentifierTypeRows = 96;
// Identifier types of a long frame (high half of byte 31).
constexpr int PinCode = 1;
constexpr int OtherIdentifier = 2;
constexpr int PersonalCode = 3;
// Byte 19 of a frame from an enrolment reader.
constexpr char EnrolmentMark = 'A';

} // namespace

// The log is kept by reference, so it must outlive the decoder.
EventDecoder::EventDecoder(QSqlDatabase application, FirebirdStatementSet& site,
                           FindEvent findEvent, const ServiceLog& log, Clock clock,
                           ApplicationOutage* applicationOutage)
    : findEvent_(std::move(findEvent)), log_(log), clock_(std::move(clock)),
      lookups_(std::move(application), site, log, applicationOutage) {
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
}

const QSqlRecord* EventDecoder::IsKnownEvent(int code) const {
    return findEvent_ ? findEvent_(code) : nullptr;
}

void EventDecoder::DecodeEvent(const QByteArray& frame, const QSqlRecord& row,
                               DecodedEvent& event) {
    // The steps read these members instead of taking parameters. The row and the event belong to
    // the caller and are only pointed to while this call runs, so a step called outside it would
    // find null pointers.
    frame_ = frame;
    row_ = &row;
    event_ = &event;
    DecodedEvent& e = event;

    // 1. Times. The event's own date is kept as a value for the user lookup; bytes that make
    // no real date (a controller whose clock was never set sends 00/00/00) give an invalid one.
    e.EVEN_SOCIETES = 0;
    // The text below is built from the bytes and not from this date, so it survives a date that
    // does not exist: bytes 31, 2, 24 give an invalid QDate but the text "31.02.2024".
    eventDate_ = QDate(2000 + Byte(2), Byte(1), Byte(0));
    e.EVEN_TIME_EVEN = QString::asprintf("%02d.%02d.20%02d %02d:%02d:%02d", Byte(0), Byte(1),
                                         Byte(2), Byte(3), Byte(4), Byte(5));
    e.EVEN_TIME_RECPT = clock_().toString(QLatin1String(DecodedEvent::TimeFormat));

    // 2. The frame's controller, site code, class and action.
    e.EVEN_JXR = Byte(10);
    // The same text the identification of the connection compares, cut to its column.
    e.EVEN_COD_SITE = ControllerEventFrame::SiteCodeText(frame_).left(8);
    e.EVEN_NUMERO = Byte(14);
    e.EVEN_LIBELLE = ClassName(row);
    e.EVEN_NUM_ACTION = Byte(15);
    e.EVEN_LIB_ACTION = ActionName(row);

    // 3 to 7. The objects.
    DecodeControllerObject();
    // The module comes before the users because a reader or keypad at position 2 replaces it. The
    // other object comes last because a zone count writes into the badge field, which both frame
    // steps clear.
    DecodeModuleObject();
    DecodeUserObjects();
    if (Byte(13) < LongFrameSizeFrom)
        DecodeShortFrame();
    else
        DecodeLongFrame();
    DecodeOtherObject();

    // 8. The controller's counter; an event whose objects found no sector concerns every one.
    e.EVEN_CPT_CENT = Byte(13) == ShortFrameSize ? quint16(Byte(20) + 256 * Byte(21))
                                                 : quint16(Byte(32) + 256 * Byte(33));
    if (e.EVEN_SOCIETES == 0)
        e.EVEN_SOCIETES = DecodedEvent::EverySector;

    row_ = nullptr;
    event_ = nullptr;
}

// The first position that names a controller wins. Only position 1 has room for a two-byte number;
// the others give a single byte. Without the keyword the number stays 0 and the name empty.
void EventDecoder::DecodeControllerObject() {
    DecodedEvent& e = *event_;
    e.EVEN_NUM_CENT = 0;
    e.EVEN_NOM_CENT.clear();
    int n = 0;
    if (Keyword(1) == QLatin1String("JXR"))
        n = Word(16);
    else if (Keyword(2) == QLatin1String("JXR"))
        n = Byte(18);
    else if (Keyword(3) == QLatin1String("JXR"))
        n = Byte(19);
    else
        return;
    e.EVEN_NUM_CENT = n;
    e.EVEN_NOM_CENT = Text(ControllerPrefix) + QString::number(n);
}

void EventDecoder::DecodeModuleObject() {
    DecodedEvent& e = *event_;
    e.EVEN_TYP_MODUL.clear();
    e.EVEN_LIB_MODUL.clear();
    e.EVEN_NUM_MODUL = 0;
    if (Keyword(1) != QLatin1String("MOD")) {
        // A module needs two bytes, its type and its number, so it can only stand at position 1;
        // elsewhere the label reports an error and the number stays 0.
        if (Keyword(2) == QLatin1String("MOD") || Keyword(3) == QLatin1String("MOD"))
            e.EVEN_LIB_MODUL = Text(ModuleError);
        return;
    }
    const int type = Byte(16);
    const int perController = type == KeypadModule ? 32 : 64;
    int controller = 0;
    if (Keyword(2) == QLatin1String("JXR"))
        controller = Byte(18);
    else if (Keyword(3) == QLatin1String("JXR"))
        controller = Byte(19);
    else {
        e.EVEN_LIB_MODUL = Text(ModuleError);
        return;
    }
    // Modules are numbered across all controllers, in blocks of 32 for keypads and 64 otherwise.
    // Reader 5 of controller 2 becomes (2 - 1) x 64 + 5 = 69, and keypad 5 of the same controller
    // becomes 37.
    e.EVEN_NUM_MODUL = (controller - 1) * perController + Byte(17);
    switch (type) {
    case KeypadModule:
        // The service's label carries no number, in either language.
        e.EVEN_TYP_MODUL = QStringLiteral("CLAV");
        e.EVEN_LIB_MODUL = log_.KeypadModuleLabel(e.EVEN_NUM_MODUL);
        break;
    case VxmModule:
        e.EVEN_TYP_MODUL = QStringLiteral("VXM");
        e.EVEN_LIB_MODUL = Text(VxmPrefix) + QString::number(e.EVEN_NUM_MODUL);
        break;
    case ReaderModule:
        e.EVEN_TYP_MODUL = QStringLiteral("LECT");
        lookups_.LookupReader(e.EVEN_NUM_MODUL, e);
        break;
    // An unknown type keeps its computed number, with no type or label.
    default:
        break;
    }
}

// Finds the user or operator at position 1, then a reader or keypad at position 2. A long frame
// clears the user fields again in `DecodeLongFrame`, so the user or operator found here lasts only
// in a short frame.
void EventDecoder::DecodeUserObjects() {
    DecodedEvent& e = *event_;
    e.EVEN_NOM_UTIL.clear();
    e.EVEN_NUM_UTIL = 0;
    e.EVEN_NUM_BADGE.clear();

    if (Keyword(1) == QLatin1String("UTIL"))
        SetEventUser(Word(16));
    else if (Keyword(2) == QLatin1String("UTIL") || Keyword(3) == QLatin1String("UTIL"))
        e.EVEN_NOM_UTIL = Text(UserAtOtherPosition);

    if (Keyword(1) == QLatin1String("OPERAT")) {
        e.EVEN_NUM_UTIL = Word(16);
        lookups_.LookupOperator(e.EVEN_NUM_UTIL, e);
    }

    const int controller = Byte(10);
    if (Keyword(2) == QLatin1String("LECT")) {
        // This replaces whatever `DecodeModuleObject` found, and the number is computed from the
        // controller in byte 10 instead of one named by a keyword.
        e.EVEN_LIB_MODUL.clear();
        e.EVEN_NUM_MODUL = (controller - 1) * 64 + Byte(18);
        e.EVEN_TYP_MODUL = Text(ReaderType);
        lookups_.LookupReader(e.EVEN_NUM_MODUL, e);
    } else if (Keyword(2) == QLatin1String("CLAV")) {
        e.EVEN_TYP_MODUL = Text(KeypadType);
        e.EVEN_NUM_MODUL = (controller - 1) * 32 + Byte(18);
        e.EVEN_LIB_MODUL = Text(KeypadPrefix) + QString::number(e.EVEN_NUM_MODUL);
    } else {
        return;
    }
    // A reader or keypad at position 2 belongs to the frame's own controller.
    e.EVEN_NUM_CENT = controller;
    e.EVEN_NOM_CENT = Text(ControllerPrefix) + QString::number(controller);
}

void EventDecoder::DecodeShortFrame() {
    DecodedEvent& e = *event_;
    e.EVEN_NUM_BADGE.clear();
    if (Keyword(3) != QLatin1String("IDENTIF"))
        return;
    // A short frame names the identifier's type instead of its number.
    if (const QSqlRecord* type = IsKnownEvent(IdentifierTypeRows + Byte(19)))
        e.EVEN_NUM_BADGE = ClassName(*type, log_.IdentifierTypeLanguageOffset());
}

// A long frame carries its own user in bytes 28 and 29 and its identifier in bytes 20 to 27, so
// both are taken from there, whatever the keywords say. User 0 means none and leaves the name and
// number empty.
void EventDecoder::DecodeLongFrame() {
    DecodedEvent& e = *event_;
    e.EVEN_NOM_UTIL.clear();
    e.EVEN_NUM_UTIL = 0;
    e.EVEN_NUM_BADGE.clear();
    const int user = Word(28);
    const int type = Byte(31) >> 4;

    if (user != 0) {
        if (type == OtherIdentifier) {
            e.EVEN_NUM_UTIL = user;
            lookups_.LookupUserDetail(user, e);
        }
        // Reached with an empty name for every type but `OtherIdentifier`, and for that one too
        // when the detail lookup gave no name; the ordinary user lookup then serves as the
        // fallback.
        if (e.EVEN_NOM_UTIL.isEmpty())
            SetEventUser(user);
    }

    // PIN codes and personal codes reach the event table only from an enrolment reader.
    QString digits;
    if (Byte(19) == EnrolmentMark || (type != PinCode && type != PersonalCode)) {
        // Each byte holds two digits, high half first: 0x12 gives "12", and the eight bytes give
        // sixteen digits.
        for (int i = 20; i <= 27; ++i) {
            digits += QChar('0' + (Byte(i) >> 4));
            digits += QChar('0' + (Byte(i) & 0x0F));
        }
    } else {
        digits = QString(IdentifierDigits, QLatin1Char('*'));
    }
    // The cut applies to the asterisks too, so a masked code of length 4 shows as "****". A length
    // of 0 gives an empty text, and 200 is held to 16.
    e.EVEN_NUM_BADGE = digits.left(qMin<int>(Byte(30), IdentifierDigits));
}

// Position 1 is decoded first, then position 3, or a zone at position 2 beside a user, may
// overwrite its label, type or number.
void EventDecoder::DecodeOtherObject() {
    DecodedEvent& e = *event_;
    e.EVEN_LIB_AUTRE.clear();
    e.EVEN_TYP_AUTRE.clear();
    e.EVEN_NUM_AUTRE = 0;

    const QString keyword = Keyword(1);
    // The keyword itself is stored as the type, and only when it was handled, so a keyword such as
    // "UTIL" leaves the type empty.
    if (DecodeOtherObjectKeyword(keyword))
        e.EVEN_TYP_AUTRE = keyword;

    if (Keyword(3) == QLatin1String("SENS")) {
        if (Byte(16) != ReaderModule)
            return;
        switch (Byte(19)) {
        case 'E':
            e.EVEN_LIB_AUTRE = Text(ReaderEntry);
            break;
        case 'S':
            e.EVEN_LIB_AUTRE = Text(ReaderExit);
            break;
        case EnrolmentMark:
            e.EVEN_LIB_AUTRE = Text(EnrolmentReader);
            e.EVEN_TYP_AUTRE = Text(EnrolmentType);
            break;
        default:
            break;
        }
    } else if (Keyword(3) == QLatin1String("LIST")) {
        // An unknown detail code leaves the fields as position 1 set them.
        if (const QSqlRecord* detail = IsKnownEvent(Byte(19))) {
            e.EVEN_LIB_AUTRE = ClassName(*detail);
            e.EVEN_TYP_AUTRE = Text(ListType);
            e.EVEN_NUM_AUTRE = Byte(19);
        }
    } else if (Keyword(1) == QLatin1String("UTIL") && Keyword(2) == QLatin1String("ZONE")) {
        e.EVEN_NUM_AUTRE = Byte(18);
        lookups_.LookupApbZone(Byte(18), e);
    }
}

// Takes bytes 16 and 17 as the object's number and fills in its label. The number is stored before
// the branches, so those that use the bytes otherwise must set it again. False means the keyword
// names no other object, and the number is then back at 0.
bool EventDecoder::DecodeOtherObjectKeyword(const QString& keyword) {
    DecodedEvent& e = *event_;
    const int number = Word(16);
    e.EVEN_NUM_AUTRE = number;
    if (keyword == QLatin1String("ZONE")) {
        lookups_.LookupApbZone(number, e);
    } else if (keyword == QLatin1String("HORL_U")) {
        lookups_.LookupUserSchedule(number, e);
    } else if (keyword == QLatin1String("HORL_A")) {
        lookups_.LookupAutomationSchedule(number, e);
    } else if (keyword == QLatin1String("FAM")) {
        lookups_.LookupFamily(number, e);
    } else if (keyword == QLatin1String("FERIE")) {
        lookups_.LookupHolidayGroup(number, e);
    } else if (keyword == QLatin1String("GRP_LECT")) {
        lookups_.LookupReaderGroup(number, e);
    } else if (keyword == QLatin1String("SOC")) {
        lookups_.LookupSector(number, e);
    } else if (keyword == QLatin1String("CPT")) {
        // A zone count: the zone in byte 18, the count in bytes 16-17.
        e.EVEN_NUM_AUTRE = Byte(18);
        lookups_.LookupApbZone(Byte(18), e);
        // The count goes into the badge field: bytes 1 and 44 give "300", followed by the
        // threshold mark when byte 19 is not 0 and position 3 is "SEUIL".
        e.EVEN_NUM_BADGE = QString::number(number);
        if (Byte(19) != 0 && Keyword(3) == QLatin1String("SEUIL"))
            e.EVEN_NUM_BADGE += Text(ThresholdMark);
    } else if (keyword == QLatin1String("NB_MOD")) {
        e.EVEN_NUM_AUTRE = 0;
        e.EVEN_LIB_AUTRE = QStringLiteral("Nb : ") + QString::number(number);
    } else if (keyword == QLatin1String("GRP_SORT")) {
        lookups_.LookupOutputGroup(number, e);
    } else if (keyword == QLatin1String("GRP_ASC")) {
        lookups_.LookupLiftGroup(number, e);
    } else if (keyword == QLatin1String("VERSION")) {
        // Each version byte holds two decimal digits' worth: high half x 100 + low half.
        const auto part = [](quint8 b) { return (b >> 4) * 100 + (b & 0x0F); };
        e.EVEN_NUM_AUTRE = 0;
        // Bytes 0x21 and 0x05 give 201 and 5, shown as "201.005"; the second part is padded to
        // three digits.
        e.EVEN_LIB_AUTRE = Text(VersionPrefix) + QString::number(part(Byte(16))) +
                           QLatin1Char('.') + QString::asprintf("%03d", part(Byte(17)));
        e.EVEN_TYP_MODUL = QStringLiteral("CENT");
        switch (Byte(19)) {
        case 1:
            e.EVEN_LIB_MODUL = QStringLiteral("Tessaline 6130");
            break;
        case 2:
            e.EVEN_LIB_MODUL = QStringLiteral("Tessaline 6150");
            break;
        case 3:
            e.EVEN_LIB_MODUL = QStringLiteral("Tessaline 6170");
            break;
        // An unlisted value leaves the module label as the earlier steps set it.
        default:
            break;
        }
    } else {
        e.EVEN_NUM_AUTRE = 0;
        return false;
    }
    return true;
}

// The lookup also receives the event's own date, which may be invalid, so `eventDate_` must be set
// before any step that calls this.
void EventDecoder::SetEventUser(int user) {
    event_->EVEN_NUM_UTIL = user;
    lookups_.LookupUser(user, eventDate_, *event_);
}

// Bytes past the end read as 0, so a frame cut short decodes without reading outside its buffer.
// The index must not be negative, as only the upper end is checked.
quint8 EventDecoder::Byte(int index) const {
    return index < frame_.size() ? static_cast<quint8>(frame_[index]) : 0;
}

int EventDecoder::Word(int index) const {
    return Byte(index) * 256 + Byte(index + 1);
}

// Any position other than 1 or 2 reads the third column. A column that is missing or null gives an
// empty text, which matches no keyword.
QString EventDecoder::Keyword(int position) const {
    switch (position) {
    case 1:
        return row_->value(QStringLiteral("LIB_INDICE_1")).toString();
    case 2:
        return row_->value(QStringLiteral("LIB_INDICE_2")).toString();
    default:
        return row_->value(QStringLiteral("LIB_INDICE_3")).toString();
    }
}

QString EventDecoder::ClassName(const QSqlRecord& row) const {
    return ClassName(row, log_.CatalogueLanguageOffset());
}

// Only an offset of exactly 1000 selects the Spanish column; every other value gives the French
// one. The offset is a parameter because identifier types may use another language than the rest
// of the catalogue.
QString EventDecoder::ClassName(const QSqlRecord& row, int languageOffset) const {
    return row
        .value(languageOffset == 1000 ? QStringLiteral("LIB_NOM_EV_ESP")
                                      : QStringLiteral("LIB_NOM_EV"))
        .toString();
}

QString EventDecoder::ActionName(const QSqlRecord& row) const {
    return row
        .value(log_.CatalogueLanguageOffset() == 1000 ? QStringLiteral("LIB_NOM_ACT_ESP")
                                                      : QStringLiteral("LIB_NOM_ACT"))
        .toString();
}

QString EventDecoder::Text(int n) const {
    return log_.Text(n);
}

} // namespace tess
