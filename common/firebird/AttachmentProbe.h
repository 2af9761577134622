#pragma once

#include "common/firebird/FirebirdStatusText.h"

#include <QSqlDatabase>

namespace tess {

// Whether a connection's attachment still reaches its database: one round trip to the engine
// (the attachment's id asked), no transaction and no write, cheap enough before each piece of
// work an operator asks for. The driver keeps a connection open after its server went away
// or restarted: only such a call finds the attachment gone.
class AttachmentProbe {
public:
    // `None` when it answers; `Unavailable` for a closed connection; otherwise what the
    // client's answer says of the database (`FirebirdFailureOf`).
    static FirebirdFailure Probe(const QSqlDatabase& db);
    static bool Answers(const QSqlDatabase& db) { return Probe(db) == FirebirdFailure::None; }
};

} // namespace tess
