#pragma once

#include <QString>
#include <map>

namespace tess {

class TdmApplication;

// One operator's own colour and sound per event kind (TJ_OPR_LIB), by event code.
class TEvenementsPerso {
public:
    // One kind for this operator (`_EvenementPerso`; renamed because a leading underscore and a
    // capital are reserved to the compiler).
    struct EvenementPerso {
        qint32 Colour = 0; // OPR_LIB_COULEUR
        QString Sound;     // OPR_LIB_SON, empty when NULL
    };

    // Reads the operator's rows. A failure throws TessalineError with the database's message;
    // nothing read before it is kept.
    TEvenementsPerso(const TdmApplication& application, qint32 operatorId);

    const std::map<qint32, EvenementPerso>& Events() const { return events_; }

    // False when the operator has no row for the kind (the outputs untouched); else true with
    // its colour and sound.
    bool Find(qint32 eventId, qint32& colour, QString& sound) const;

private:
    std::map<qint32, EvenementPerso> events_;
};

} // namespace tess
