#include "centralisation/ServerVariant.h"

namespace tess {

namespace {
// The reader lookup's not-found prefix text (its type word stays the service's "LECT").
constexpr int ReaderNotFoundPrefix = 223;
} // namespace

ServerVariant ServerVariant::InProcess(int catalogueLanguageOffset) {
    ServerVariant variant;
    variant.readsLanguageFile = false;
    variant.readsRegistryOnce = true;
    variant.forwards = false;
    variant.catalogueLanguageOffset = catalogueLanguageOffset == 1000 ? 1000 : 0;
    variant.identifierTypeInFrench = true;
    variant.keypadModulePrefix = QStringLiteral("Centrale ");
    variant.notFoundPrefixes.insert(ReaderNotFoundPrefix, QStringLiteral("Lect. "));
    return variant;
}

} // namespace tess
