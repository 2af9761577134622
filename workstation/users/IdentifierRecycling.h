#pragma once

#include <QByteArray>
#include <QString>

namespace tess {

class TdmSite;

// Taking an identifier off its holder, and the holder's slots kept in line with it.
class IdentifierRecycling {
public:
    // The status a recycled identifier has for the controllers: taken off its holder.
    static constexpr int RecycledStatus = 5;

    // Frees the identifier (no holder, status 0) and rewrites the holder's three identifier
    // slots from what he still holds, in one transaction on `ConnexionSite`: a stale slot would
    // give the badge back to him with the next parameter transfer. False: nothing changed.
    static bool Recycle(TdmSite& site, qint32 id, qint32 holder);
    // The 14-byte identifier command: type, status, holder − 1, the packed number.
    static QByteArray Command(int type, int status, qint32 holder, const QString& number);
};

} // namespace tess
