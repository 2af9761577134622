/*
 * Builds the exception's message from the table's text plus an optional detail, and converts other
 * exceptions into this type.
 */
#include "common/records/TRecordError.h"

#include "common/texts/MessageTable.h"

#include <exception>

namespace tess {

TRecordError::TRecordError(int infoIndex, const QString& detail)
    : TessalineError(MessageTable::Infos(infoIndex) +
                     (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail)),
      infoIndex_(infoIndex), detail_(detail) {}

QString TRecordError::InfoText() const {
    return MessageTable::Infos(infoIndex_);
}

void TRecordError::Rethrow(int infoIndex) {
    try {
        // Raises the exception being handled again so the handlers below can sort it by type; with
        // none in flight the program terminates.
        throw;
    } catch (const TRecordError&) {
        throw;
    } catch (const std::exception& e) {
        throw TRecordError(infoIndex, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        throw TRecordError(infoIndex, QStringLiteral("unknown error"));
    }
}

} // namespace tess
