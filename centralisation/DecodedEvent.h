#pragma once

#include <QString>
#include <QtGlobal>

namespace tess {

// The service's decoded event (`TEvenements` of the service): one field per column of
// `T_EVENEMENTS_EVEN`, in the order of its insert, filled by `EventDecoder::DecodeEvent` and
// written by `EventStore::StoreEvent`. The supervision tables and the event record of the
// gateway take their numbers from it afterwards.
struct DecodedEvent {
    // "dd.MM.yyyy HH:mm:ss": the reception by the service and the time at the controller
    // (frame bytes 0 to 5, which may hold no real date when the controller's clock is not set).
    QString EVEN_TIME_RECPT;
    QString EVEN_TIME_EVEN;
    qint32 EVEN_JXR = 0;
    QString EVEN_COD_SITE;
    qint32 EVEN_NUMERO = 0;
    QString EVEN_LIBELLE;
    qint32 EVEN_NUM_ACTION = 0;
    QString EVEN_LIB_ACTION;
    qint32 EVEN_NUM_UTIL = 0;
    QString EVEN_NOM_UTIL;
    QString EVEN_NUM_BADGE;
    qint32 EVEN_NUM_CENT = 0;
    QString EVEN_NOM_CENT;
    QString EVEN_TYP_MODUL;
    qint32 EVEN_NUM_MODUL = 0;
    QString EVEN_LIB_MODUL;
    QString EVEN_TYP_AUTRE;
    qint32 EVEN_NUM_AUTRE = 0;
    QString EVEN_LIB_AUTRE;
    // Sector mask of the last object found in the site database; every sector when none.
    quint32 EVEN_SOCIETES = 0;
    // The controller's own event counter (0 for a connection event).
    quint16 EVEN_CPT_CENT = 0;

    // Class x 100 + action.
    int EventCode() const { return EVEN_NUMERO * 100 + EVEN_NUM_ACTION; }

    // The format of both time texts, whatever the locale.
    static constexpr const char* TimeFormat = "dd.MM.yyyy HH:mm:ss";
    static constexpr quint32 EverySector = 0xFFFFFFFFu;
};

} // namespace tess
