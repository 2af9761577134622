// A controller's event frame decoded by the centralisation service against one row of its
// event catalogue. The first three bytes choose the row's keywords (the catalogue is the
// application's, not outside input; every keyword the decoder knows can be chosen), the rest is
// the frame. No database is open, so a site lookup gives the event up as unavailable.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "centralisation/DecodedEvent.h"
#include "centralisation/EventDecoder.h"
#include "centralisation/ServiceLog.h"
#include "common/firebird/FirebirdStatementSet.h"
#include "common/firebird/FirebirdUnavailableError.h"

#include <QSqlField>
#include <QSqlRecord>

#include <array>

namespace tess::fuzz {

namespace {

QSqlRecord CatalogueRow(const QString& keyword1, const QString& keyword2, const QString& keyword3) {
    QSqlRecord row;
    const auto add = [&row](const char* name, const QString& value) {
        QSqlField field(QString::fromLatin1(name), QMetaType(QMetaType::QString));
        field.setValue(value);
        row.append(field);
    };
    add("LIB_NOM_EV", QStringLiteral("Classe"));
    add("LIB_NOM_EV_ESP", QStringLiteral("Clase"));
    add("LIB_NOM_ACT", QStringLiteral("Action"));
    add("LIB_NOM_ACT_ESP", QStringLiteral("Accion"));
    add("LIB_INDICE_1", keyword1);
    add("LIB_INDICE_2", keyword2);
    add("LIB_INDICE_3", keyword3);
    return row;
}

} // namespace

int EventDecoder(const std::uint8_t* data, std::size_t size) {
    static const std::array<QString, 24> keywords = {QString(),
                                                     QStringLiteral("JXR"),
                                                     QStringLiteral("MOD"),
                                                     QStringLiteral("UTIL"),
                                                     QStringLiteral("OPERAT"),
                                                     QStringLiteral("LECT"),
                                                     QStringLiteral("CLAV"),
                                                     QStringLiteral("IDENTIF"),
                                                     QStringLiteral("SENS"),
                                                     QStringLiteral("LIST"),
                                                     QStringLiteral("ZONE"),
                                                     QStringLiteral("SEUIL"),
                                                     QStringLiteral("HORL_U"),
                                                     QStringLiteral("HORL_A"),
                                                     QStringLiteral("FAM"),
                                                     QStringLiteral("FERIE"),
                                                     QStringLiteral("GRP_LECT"),
                                                     QStringLiteral("SOC"),
                                                     QStringLiteral("CPT"),
                                                     QStringLiteral("NB_MOD"),
                                                     QStringLiteral("GRP_SORT"),
                                                     QStringLiteral("GRP_ASC"),
                                                     QStringLiteral("VERSION"),
                                                     QStringLiteral("SORT")};
    FuzzInput input(data, size);
    const QString& k1 = keywords[input.Take() % keywords.size()];
    const QString& k2 = keywords[input.Take() % keywords.size()];
    const QString& k3 = keywords[input.Take() % keywords.size()];
    const QSqlRecord row = CatalogueRow(k1, k2, k3);
    // The log goes nowhere: its folder cannot be made.
    static const ServiceLog log(QStringLiteral("/dev/null/"));
    // No attachment: a site lookup ends the decoding as an unavailable database.
    static FirebirdStatementSet site;
    tess::EventDecoder decoder(
        QSqlDatabase(), site, [&row](int) { return &row; }, log,
        [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 21, 0)); });
    DecodedEvent event;
    try {
        decoder.DecodeEvent(input.Rest(), row, event);
    } catch (const FirebirdUnavailableError&) {
        // A site lookup without an attachment gives the event up as the service does while its
        // database is unavailable (the frame is answered BUSY): an expected end of the decoding.
    }
    return 0;
}

} // namespace tess::fuzz
