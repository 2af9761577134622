#pragma once

#include <QString>
#include <map>

namespace tess {

class TdmApplication;

// The catalogue of the event kinds an operator can colour (T_EVENEMENTS_LIB, codes above 100),
// with the names of the interface language, ascending by code. The operator editor walks it to
// build its event filter grid and asks it which kinds its two filter models show.
class TEvenements {
public:
    // One kind (`_Evenement`; renamed because a leading underscore and a capital are reserved
    // to the compiler).
    struct Evenement {
        qint32 Group = 0;   // lib_num_ev: 1 readers ... 7 automation schedules
        QString Name;       // lib_nom_ev, or lib_nom_ev_ESP in Spanish
        QString ActionName; // lib_nom_act, or lib_nom_act_ESP in Spanish
        qint32 Colour = 0;  // lib_couleur, or the window-text system colour when NULL
        quint8 Display = 0; // the two low bits of lib_affiche
    };

    // The window-text system colour of the user-interface class library's colour type.
    static constexpr qint32 WindowTextColour = qint32(0xFF000008u);

    // Reads the catalogue in the application module's language. Database failures throw
    // TessalineError.
    explicit TEvenements(const TdmApplication& application);

    const std::map<qint32, Evenement>& Events() const { return events_; }
    int Count() const { return int(events_.size()); }
    // Null when the code is not in the catalogue.
    const Evenement* Find(qint32 eventId) const;

    // Bit 0 of the display flags: shown by the "Administrateur" event filter model.
    bool InAdministrateurModel(qint32 eventId) const;
    // Bit 1: shown by the "Exploitant" model.
    bool InExploitantModel(qint32 eventId) const;

private:
    std::map<qint32, Evenement> events_;
};

} // namespace tess
