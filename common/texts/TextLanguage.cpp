/*
 * Keeps the process language in one atomic number, which SetOffset passes through Normalise so
 * that readers only ever see 0 or 1000.
 */
#include "common/texts/TextLanguage.h"

#include <atomic>

namespace tess {

namespace {
std::atomic<int> currentOffset{TextLanguage::FrenchOffset};
}

int TextLanguage::OffsetForCode(const QString& code) {
    return code == QLatin1String("ESP") ? SpanishOffset : FrenchOffset;
}

int TextLanguage::Normalise(int languageOffset) {
    return languageOffset == SpanishOffset ? SpanishOffset : FrenchOffset;
}

int TextLanguage::Offset() {
    // Relaxed order is enough: no other data is published along with this number.
    return currentOffset.load(std::memory_order_relaxed);
}

void TextLanguage::SetOffset(int languageOffset) {
    currentOffset.store(Normalise(languageOffset), std::memory_order_relaxed);
}

void TextLanguage::SetCode(const QString& code) {
    SetOffset(OffsetForCode(code));
}

} // namespace tess
