#include "common/WindowTextTranslator.h"

#include "common/texts/TextLanguage.h"
#include "common/texts/TextTranslation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QWizardPage>

namespace tess {

namespace {

// The property of a widget whose texts are stored values (KeepStoredTexts).
constexpr char kStoredTexts[] = "tessStoredTexts";

// The Spanish wording when the process is Spanish and there is one, else the empty text
// (nothing to change).
QString SpanishOf(const QString& text) {
    if (text.isEmpty() || TextLanguage::Offset() != TextLanguage::SpanishOffset)
        return {};
    return TextTranslation::Spanish(text);
}

template <typename Get, typename Set> void Replace(Get get, Set set) {
    const QString spanish = SpanishOf(get());
    if (!spanish.isEmpty())
        set(spanish);
}

// The column titles of a grid or a tree; a model whose titles are fixed keeps them.
void TranslateColumnTitles(QAbstractItemModel* model) {
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column)
        Replace(
            [model, column] { return model->headerData(column, Qt::Horizontal).toString(); },
            [model, column](const QString& t) { model->setHeaderData(column, Qt::Horizontal, t); });
}

void TranslateActions(QWidget* widget) {
    for (QAction* action : widget->actions()) {
        Replace([action] { return action->text(); },
                [action](const QString& t) { action->setText(t); });
        Replace([action] { return action->toolTip(); },
                [action](const QString& t) { action->setToolTip(t); });
    }
}

} // namespace

WindowTextTranslator::WindowTextTranslator() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // Windows already on the screen.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            Translate(window);
}

WindowTextTranslator::~WindowTextTranslator() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool WindowTextTranslator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // A window brings its hidden text lists and pages along; a widget shown later inside
        // a window is done on its own (its children get their own show).
        if (widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget))
            Translate(widget);
        else
            TranslateWidget(widget);
    }
    return QObject::eventFilter(watched, event);
}

void WindowTextTranslator::Translate(QWidget* root) {
    if (!root)
        return;
    TranslateWidget(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        TranslateWidget(child);
}

void WindowTextTranslator::TranslateWidget(QWidget* widget) {
    // A window's caption, also that of a window shown inside an MDI child.
    Replace([widget] { return widget->windowTitle(); },
            [widget](const QString& t) { widget->setWindowTitle(t); });
    Replace([widget] { return widget->toolTip(); },
            [widget](const QString& t) { widget->setToolTip(t); });
    TranslateActions(widget);
    if (KeepsStoredTexts(widget))
        return;

    if (auto* label = qobject_cast<QLabel*>(widget)) {
        Replace([label] { return label->text(); },
                [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        Replace([button] { return button->text(); },
                [button](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        Replace([group] { return group->title(); },
                [group](const QString& t) { group->setTitle(t); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        Replace([edit] { return edit->placeholderText(); },
                [edit](const QString& t) { edit->setPlaceholderText(t); });
        // A read-only line shows the program's own words (a status line), never typed data.
        if (edit->isReadOnly())
            Replace([edit] { return edit->text(); },
                    [edit](const QString& t) { edit->setText(t); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // An editable box holds what the operator typed; a fixed one lists the program's choices.
        if (!combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                Replace([combo, i] { return combo->itemText(i); },
                        [combo, i](const QString& t) { combo->setItemText(i, t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            Replace([tabs, i] { return tabs->tabText(i); },
                    [tabs, i](const QString& t) { tabs->setTabText(i, t); });
    } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < bar->count(); ++i)
            Replace([bar, i] { return bar->tabText(i); },
                    [bar, i](const QString& t) { bar->setTabText(i, t); });
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // The hidden lists of a window's own texts, read by index.
        if (list->isHidden())
            for (int i = 0; i < list->count(); ++i)
                Replace([list, i] { return list->item(i)->text(); },
                        [list, i](const QString& t) { list->item(i)->setText(t); });
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        TranslateColumnTitles(view->model());
    } else if (auto* page = qobject_cast<QWizardPage*>(widget)) {
        Replace([page] { return page->title(); }, [page](const QString& t) { page->setTitle(t); });
        Replace([page] { return page->subTitle(); },
                [page](const QString& t) { page->setSubTitle(t); });
    }
}

void WindowTextTranslator::KeepStoredTexts(QWidget* widget) {
    if (widget)
        widget->setProperty(kStoredTexts, true);
}

bool WindowTextTranslator::KeepsStoredTexts(const QWidget* widget) {
    return widget && widget->property(kStoredTexts).toBool();
}

} // namespace tess
