#pragma once

#include <QObject>

class QWidget;

namespace tess {

// Shows the windows of a Spanish program in Spanish. The windows are written in French; as each
// window (or MDI child) is shown, its texts and those of every widget inside it, hidden text
// lists included, take their Spanish wording from the translation table (TextTranslation), and
// a widget shown later inside a window is translated as it appears. Texts without an entry stay
// as written. Installed on the application while it lives.
class WindowTextTranslator : public QObject {
    Q_OBJECT
public:
    WindowTextTranslator();
    ~WindowTextTranslator() override;

    // The widget and everything inside it, in the language of the process (nothing changes in
    // a French process). A window that uses its texts before it is ever shown calls it itself.
    static void Translate(QWidget* root);
    // One widget's own texts: title, caption, tooltip, items, column titles, actions.
    static void TranslateWidget(QWidget* widget);
    // Marks a widget whose text or item texts are stored values, not the program's words: a
    // list of records (operators, saved filters), a list whose item text is what is stored or
    // sent (a provider name, a model), a label showing a record's name. Its texts stay as they
    // are in every language (its tooltip is still translated): a translated item would be
    // stored, sent or looked up as another value. Fixed choices that are translated are read
    // by their index instead.
    static void KeepStoredTexts(QWidget* widget);
    static bool KeepsStoredTexts(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tess
