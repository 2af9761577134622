/*
 * Turns each decoded event into at most one supervision table update and one record for the
 * gateway. The event code picks the step; the step runs its update first and fills the record
 * after, from the event, site and frame held as members for the length of that call. The record
 * and its prepared flag outlive the call, so that a later ForwardPrepared can number and send it.
 * Only one record is held, so an event must be forwarded or dropped before the next one comes.
 */
#include "centralisation/SupervisionForwarding.h"

#include "centralisation/ServiceLog.h"
#include "common/firebird/FirebirdStatementSet.h"

namespace tess {

namespace {

constexpr int StoreErrorText = 260;

// Module types of the frame's byte 16 and of the record's byte 0.
constexpr int ControllerType = 0;
constexpr int ReaderType = 3;

struct StateColumn {
    int first;
    int last;
    const char* column;
};

// `T_LECTEURS_SUP`: the state column of each reader event.
constexpr StateColumn ReaderColumns[] = {{109, 113, "CT_PORTE"},
                                         {114, 115, "P_ENTREE"},
                                         {116, 117, "P_SORTIE"},
                                         {118, 119, "EVACUATION"},
                                         {120, 123, "FONCT"}};

// `T_MODULES_SUP`: the column of each module or controller event, and whether the row is the
// controller's (type 0, `EVEN_NUM_CENT`) or the frame's module (byte 16, `EVEN_NUM_MODUL`).
struct ModuleColumn {
    int first;
    int last;
    const char* column;
    bool controller;
};
// The ranges do not overlap, so the first match is the only one. TAMPER serves both kinds of row:
// 305 goes to the controller's, 307 to the module's.
constexpr ModuleColumn ModuleColumns[] = {
    {305, 306, "TAMPER", true},     {307, 308, "TAMPER", false}, {309, 310, "T_BASSE", false},
    {311, 312, "D_SECTEUR", false}, {313, 314, "COM", false},    {315, 316, "ALIM_SUP", false},
    {317, 318, "COM", true},        {325, 326, "T_BASSE", true}, {327, 328, "D_SECTEUR", true}};

bool IsReaderUserCode(int code) {
    return (code >= 102 && code <= 106) || code == 108;
}

} // namespace

// The buffer gets its ten bytes here; later writes go through indexes and rely on that size.
SupervisionForwarding::SupervisionForwarding(const ServiceLog& log, Gateway gateway, Send send)
    : log_(log), gateway_(std::move(gateway)), send_(std::move(send)), record_(RecordSize, '\0') {}

void SupervisionForwarding::UpdateSupervisionAndForward(FirebirdStatementSet& site,
                                                        const DecodedEvent& event,
                                                        const QByteArray& frame) {
    site_ = &site;
    event_ = &event;
    frame_ = frame;
    prepared_ = false;

    // Whatever happens below, the record is this event's or none.
    const struct Clear {
        // Runs on a throw from the update too, so no pointer to the caller's event or site
        // outlives the call.
        SupervisionForwarding* self;
        ~Clear() {
            self->event_ = nullptr;
            self->site_ = nullptr;
            self->frame_.clear();
        }
    } clear{this};

    const int code = event.EventCode();
    if (code == 101 || code == 107)
        PrepareReaderRecord(code);
    else if (code >= 109 && code <= 123)
        UpdateReaderState(code);
    else if (IsReaderUserCode(code))
        UpdateReaderUser(code);
    else if (code >= 305 && code <= 328)
        UpdateModuleState(code);
}

void SupervisionForwarding::ForwardPrepared() {
    if (!prepared_)
        return;
    // Cleared before the gateway is looked up: a record that finds none is dropped, not sent at a
    // later login.
    prepared_ = false;
    const int gateway = gateway_ ? gateway_() : 0;
    if (gateway == 0 || !send_)
        return;
    // Sequence 258 travels as bytes 1 and 2; after 65535 the cast below brings the counter back to
    // 0.
    const quint16 sequence = sequence_.load();
    record_[8] = char(sequence >> 8);
    record_[9] = char(sequence & 0xFF);
    send_(record_, gateway);
    sequence_.store(quint16(sequence + 1));
}

void SupervisionForwarding::PrepareReaderRecord(int code) {
    FillRecord(ReaderType, event_->EVEN_NUM_MODUL, 0, code, 0);
}

void SupervisionForwarding::UpdateReaderState(int code) {
    for (const StateColumn& state : ReaderColumns) {
        // Code 115 skips the first range, matches 114 to 115 and writes 115 into P_ENTREE.
        if (code < state.first || code > state.last)
            continue;
        RunSupervisionUpdate(QStringLiteral("UPDATE T_LECTEURS_SUP SET %1 = ? WHERE NUM_LECT = ?")
                                 .arg(QLatin1String(state.column)),
                             {code, event_->EVEN_NUM_MODUL});
        FillRecord(ReaderType, event_->EVEN_NUM_MODUL, 0, code, 0);
        return;
    }
}

void SupervisionForwarding::UpdateReaderUser(int code) {
    if (!IsReaderUserCode(code))
        return;
    // The refusal detail of code 105; the other codes clear it.
    const QVariant detail =
        code == 105 ? QVariant(int(FrameByte(19))) : QVariant(QMetaType::fromType<int>());
    RunSupervisionUpdate(QStringLiteral("UPDATE T_LECTEURS_SUP SET UTI_ID = ?, UTI_ACCES = ?, "
                                        "UTI_DETAIL = ? WHERE NUM_LECT = ?"),
                         {event_->EVEN_NUM_UTIL, code, detail, event_->EVEN_NUM_MODUL});
    // For codes other than 105 the table gets a null detail, but the record, which has no null,
    // carries 0.
    FillRecord(ReaderType, event_->EVEN_NUM_MODUL, event_->EVEN_NUM_UTIL, code,
               code == 105 ? FrameByte(19) : 0);
}

void SupervisionForwarding::UpdateModuleState(int code) {
    for (const ModuleColumn& module : ModuleColumns) {
        if (code < module.first || code > module.last)
            continue;
        const int type = module.controller ? ControllerType : FrameByte(16);
        const int number = module.controller ? event_->EVEN_NUM_CENT : event_->EVEN_NUM_MODUL;
        RunSupervisionUpdate(
            QStringLiteral("UPDATE T_MODULES_SUP SET %1 = ? WHERE TYPE_MOD = ? AND MOD_ID = ?")
                .arg(QLatin1String(module.column)),
            {code, type, number});
        // A controller's number travels in byte 2 alone.
        FillRecord(type, module.controller ? (number & 0xFF) : number, 0, code, 0);
        return;
    }
}

// Returns normally after a refused statement or with the flag off, so callers go on to fill the
// record; a throw skips that and leaves none prepared.
void SupervisionForwarding::RunSupervisionUpdate(const QString& statement,
                                                 const QVariantList& values) {
    if (!supervision_.load())
        return;
    QString error;
    if (!site_)
        error = QStringLiteral("no event is under way");
    else if (site_->Exec(statement.toUtf8().constData(), values, error))
        return;
    if (error.trimmed().isEmpty())
        error = QStringLiteral("the site database is not open");
    if (site_)
        site_->ThrowIfUnavailable(error);
    log_.WriteText(StoreErrorText, ServiceLog::Error, error);
}

// Unsigned, so 0xC8 reads as 200 and not -56; an index past the frame's end gives 0.
quint8 SupervisionForwarding::FrameByte(int index) const {
    return index < frame_.size() ? quint8(frame_[index]) : 0;
}

// Only the low 16 bits of object, user and code are kept: code 307 becomes bytes 1 and 51. Bytes 8
// and 9 keep their old values until the send.
void SupervisionForwarding::FillRecord(int type, int object, int user, int code, int detail) {
    record_[0] = char(type);
    record_[1] = char((object >> 8) & 0xFF);
    record_[2] = char(object & 0xFF);
    record_[3] = char((user >> 8) & 0xFF);
    record_[4] = char(user & 0xFF);
    record_[5] = char((code >> 8) & 0xFF);
    record_[6] = char(code & 0xFF);
    record_[7] = char(detail);
    prepared_ = true;
}

} // namespace tess
