/*
 * Loads the catalogue once, in the constructor, and answers from memory afterwards. The rows go
 * into a map keyed by event code. Both model tests go through Find and then check one bit of the
 * display flags, so a code that is not in the catalogue belongs to neither model.
 */
#include "workstation/core/TEvenements.h"

#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"
#include "workstation/core/TdmApplication.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

TEvenements::TEvenements(const TdmApplication& application) {
    const bool spanish = application.LanguageCode() == QStringLiteral("ESP");
    // Both variants must keep the same six columns in the same order, since the rows are read by
    // position whatever the language.
    const QString select =
        spanish ? QStringLiteral("select t_evenements_lib.lib_ev_id, t_evenements_lib.lib_num_ev, "
                                 "t_evenements_lib.lib_nom_ev_ESP, "
                                 "t_evenements_lib.lib_nom_act_ESP, "
                                 "t_evenements_lib.lib_couleur, t_evenements_lib.lib_affiche")
                : QStringLiteral("select t_evenements_lib.lib_ev_id, t_evenements_lib.lib_num_ev, "
                                 "t_evenements_lib.lib_nom_ev, t_evenements_lib.lib_nom_act, "
                                 "t_evenements_lib.lib_couleur, t_evenements_lib.lib_affiche");
    QSqlQuery query(application.cnxApplication());
    query.setForwardOnly(true);
    if (!query.exec(select + QStringLiteral("\nfrom t_evenements_lib\n"
                                            "where t_evenements_lib.lib_ev_id > 100\n"
                                            "order by t_evenements_lib.lib_ev_id")))
        throw TessalineError(query.lastError().text());
    // Cut short, the texts of every later code would be missing from the windows, unsaid.
    const bool whole = QueryRows::Read(query, [&] {
        Evenement event;
        event.Group = query.value(1).toInt();
        event.Name = query.value(2).toString();
        event.ActionName = query.value(3).toString();
        const QVariant colour = query.value(4);
        // Without the null test a NULL colour would read as 0 and look like a stored 0.
        event.Colour = colour.isNull() ? WindowTextColour : colour.toInt();
        // Higher bits are dropped: 7 is kept as 3, 4 as 0. NULL also gives 0, so the kind is in
        // neither model.
        event.Display = quint8(query.value(5).toInt() & 3);
        // The first row of a code stays.
        events_.emplace(query.value(0).toInt(), event);
    });
    // Throwing here means the object never comes into being, so no caller can hold a partial
    // catalogue.
    if (!whole)
        throw TessalineError(QueryRows::Error(query));
}

// The pointer leads into the map, which does not change after construction, and stays valid as
// long as this object lives.
const TEvenements::Evenement* TEvenements::Find(qint32 eventId) const {
    const auto found = events_.find(eventId);
    return found == events_.end() ? nullptr : &found->second;
}

// Display 1 or 3 answers true here, 0 or 2 false.
bool TEvenements::InAdministrateurModel(qint32 eventId) const {
    const Evenement* event = Find(eventId);
    return event && (event->Display & 1) != 0;
}

bool TEvenements::InExploitantModel(qint32 eventId) const {
    const Evenement* event = Find(eventId);
    return event && (event->Display & 2) != 0;
}

} // namespace tess
