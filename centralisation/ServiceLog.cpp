/*
 * Picks the wording of log messages and appends them to one file. A text number goes first to the
 * variant's own words, then to the shared resources in the current language. The language offset
 * is atomic and so read without the mutex, which guards the writing alone.
 */
#include "centralisation/ServiceLog.h"

#include "common/platform/LogFile.h"
#include "common/texts/StringResources.h"
#include "common/texts/TextTranslation.h"

#include <QMutexLocker>

namespace tess {

namespace {
// " erreur", the suffix of every not-found label.
constexpr int NotFoundSuffix = 222;
} // namespace

// The name is simply appended, so the folder must end with a separator: "/data/" gives
// "/data/Tessaline.log".
ServiceLog::ServiceLog(QString dataFolder, ServerVariant variant)
    : path_(std::move(dataFolder) + QStringLiteral("Tessaline.log")), variant_(std::move(variant)) {
}

void ServiceLog::SetLanguageOffset(int offset) {
    // Any value but 1000 falls back to French: 2000 is stored as 0.
    languageOffset_.store(offset == 1000 ? 1000 : 0);
}

QString ServiceLog::Text(int n) const {
    const auto own = variant_.texts.constFind(n);
    if (own != variant_.texts.constEnd())
        return *own;
    return StringResources::Localised(n, languageOffset_.load());
}

QString ServiceLog::Words(const QString& french) const {
    return TextTranslation::Localised(french, languageOffset_.load());
}

// Prefix and suffix fall back separately, and both overrides are looked up under the prefix's
// number.
QString ServiceLog::NotFoundLabel(int prefixText, int number) const {
    return variant_.notFoundPrefixes.value(prefixText, Text(prefixText)) + QString::number(number) +
           variant_.notFoundSuffixes.value(prefixText, Text(NotFoundSuffix));
}

// A negative variant offset means following the log's language.
int ServiceLog::CatalogueLanguageOffset() const {
    return variant_.catalogueLanguageOffset < 0 ? LanguageOffset()
                                                : variant_.catalogueLanguageOffset;
}

int ServiceLog::IdentifierTypeLanguageOffset() const {
    return variant_.identifierTypeInFrench ? 0 : CatalogueLanguageOffset();
}

QString ServiceLog::KeypadModuleLabel(int number) const {
    if (variant_.keypadModulePrefix.isEmpty())
        return QStringLiteral("Clavier ");
    return variant_.keypadModulePrefix + QString::number(number);
}

bool ServiceLog::WriteLog(const QString& text, int /*level*/) const {
    QMutexLocker lock(&mutex_);
    return LogFile(path_).Append(text);
}

bool ServiceLog::WriteText(int n, int level, const QString& suffix) const {
    return WriteLog(Text(n) + suffix, level);
}

} // namespace tess
