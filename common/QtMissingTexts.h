#pragma once

#include <QTranslator>

namespace tess {

// Qt's own words that Qt's translations of this Qt version lack, in French and Spanish: the
// kind of a folder, a drive or a link in the file dialogs' type column ("Folder"), which the
// installed qtbase_fr and qtbase_es do not carry. Installed after Qt's translations, it answers
// those words only and leaves every other text to them.
class QtMissingTexts : public QTranslator {
public:
    explicit QtMissingTexts(bool spanish, QObject* parent = nullptr)
        : QTranslator(parent), spanish_(spanish) {}

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    bool spanish_;
};

} // namespace tess
