#pragma once

#include <QList>
#include <QString>

namespace tess {

// One entry of the catalogue of rights: a right key ("command_users") or a category word
// ("command"), and the `lstTextes` item that gives its caption.
struct TRightCatalogueEntry {
    QString Key;
    int TextIndex = 0;
};

// The 46 entries (6 category words, 40 right keys) in their fixed order. The keys are the
// stored values of `RIGHT_NAME` and the names the rights checks pass to `HasRight`, spelled
// exactly as the installed databases hold them (`command_crysisManagement` included). Several
// entries share one caption.
const QList<TRightCatalogueEntry>& RightCatalogue();

// True when the text is a key or category word of the catalogue (exact comparison, case
// included).
bool IsCatalogueEntry(const QString& keyOrCategory);

// The category of a key: the text before its first "_" (the whole text when it has none).
QString RightCategory(const QString& key);

// The caption of a key or category word, read from the message table at each call, so it
// follows the interface language. Anything outside the catalogue throws TessalineError with
// `lstInfos` item 62 formatted with the looked-up text.
QString GetRightCaption(const QString& keyOrCategory);

} // namespace tess
