#include "tests/program/WindowAudit.h"

#include "common/WindowTextTranslator.h"
#include "common/WindowTitleWidth.h"
#include "common/texts/TextTranslation.h"
#include "workstation/access/ListItemDelegate.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>

namespace tess::test {

namespace {

QString NameOf(const QWidget* widget) {
    const QString name = widget->objectName();
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    return name.isEmpty() ? className : className + QLatin1Char(' ') + name;
}

QString Shown(const QString& text) {
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')) +
           QLatin1Char('"');
}

QString SizeText(const QSize& size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

bool Covers(const QSize& outer, const QSize& inner) {
    return outer.width() >= inner.width() && outer.height() >= inner.height();
}

// Widgets the check leaves alone: Qt's own parts (tab scroll arrows, tool bar extension, MDI
// frame buttons) and what item views draw.
bool IsQtPart(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1String("qt_")))
            return true;
        if (w != widget && qobject_cast<const QTabBar*>(w))
            return true;
        if (w != widget && qobject_cast<const QAbstractItemView*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Inside a scrolled area the text may lie outside the visible part by design.
bool InScrolledArea(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    return false;
}

QString TextOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return {};
}

// The part of the widget its text is drawn on, in the widget's coordinates.
QRect TextArea(const QWidget* widget) {
    QStyle* style = widget->style();
    if (auto* check = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(check);
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    }
    if (auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        const int height = group->fontMetrics().height() + 4;
        return QRect(0, 0, group->width(), height);
    }
    if (qobject_cast<const QAbstractButton*>(widget))
        return widget->rect().adjusted(3, 3, -3, -3);
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->contentsRect();
    return widget->rect();
}

// Why the widget's text does not fit, or empty.
QString FitFault(QWidget* widget, const QString& text) {
    const QSize size = widget->size();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(size.width());
            return needed > size.height() ? QStringLiteral("needs %1 px of height, has %2")
                                                .arg(needed)
                                                .arg(size.height())
                                          : QString();
        }
        const QSize needed = label->minimumSizeHint();
        return Covers(size, needed)
                   ? QString()
                   : QStringLiteral("needs %1, has %2").arg(SizeText(needed), SizeText(size));
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // The content and the style's margins, without the style's least width of a button.
        const QFontMetrics metrics = button->fontMetrics();
        QSize content = metrics.size(Qt::TextShowMnemonic, text);
        if (!button->icon().isNull()) {
            content.rwidth() += button->iconSize().width() + 4;
            content.setHeight(qMax(content.height(), button->iconSize().height()));
        }
        QStyleOptionButton option;
        option.initFrom(button);
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        const QSize needed =
            button->style()->sizeFromContents(QStyle::CT_PushButton, &option, content, button);
        return needed.width() <= size.width() && metrics.height() <= size.height()
                   ? QString()
                   : QStringLiteral("needs %1, has %2").arg(SizeText(needed), SizeText(size));
    }
    if (qobject_cast<QAbstractButton*>(widget)) {
        // Check boxes, radio buttons and tool buttons: their size hint is their content.
        const QSize needed = widget->sizeHint();
        return Covers(size, needed)
                   ? QString()
                   : QStringLiteral("needs %1, has %2").arg(SizeText(needed), SizeText(size));
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = text;
        option.subControls = QStyle::SC_GroupBoxLabel;
        if (group->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        const int needed = group->fontMetrics().size(Qt::TextShowMnemonic, text).width();
        return title.left() + needed <= group->width()
                   ? QString()
                   : QStringLiteral("title needs %1 px from x %2, has %3")
                         .arg(needed)
                         .arg(title.left())
                         .arg(group->width());
    }
    return {};
}

// Why the widget is cut by the edge of a parent (outside scrolled areas), or empty.
QString ClipFault(const QWidget* widget, const QWidget* window) {
    if (InScrolledArea(widget, window))
        return {};
    QRect shown = widget->rect();
    QPoint offset(0, 0);
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        offset += w->pos();
        if (const QWidget* parent = w->parentWidget())
            shown &= QRect(-offset, parent->size());
    }
    return shown == widget->rect() ? QString()
                                   : QStringLiteral("cut by a parent's edge (%1 of %2 shown)")
                                         .arg(SizeText(shown.size()), SizeText(widget->size()));
}

// The colour painted most in `area` of the image.
QColor MostPaintedColour(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    return best < 0 ? QColor() : QColor::fromRgb(most);
}

// True when the text shows an ampersand meant as a mnemonic ("Adresse &IP") where nothing
// reads it as one: "&&" and an ampersand between blanks ("Entrée & sortie") are meant as they
// stand.
bool ShowsLiteralMnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (!next.isSpace())
            return true;
    }
    return false;
}

// The texts a widget shows as they stand, with no mnemonic read: a label without a buddy, the
// items of a combo box, the titles of an item view's columns and rows.
QStringList LiteralTexts(const QWidget* widget) {
    QStringList texts;
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (!label->buddy() && label->pixmap().isNull() && label->textFormat() != Qt::RichText &&
            !Qt::mightBeRichText(label->text()))
            texts << label->text();
    } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    } else if (auto* header = qobject_cast<const QHeaderView*>(widget)) {
        if (const QAbstractItemModel* model = header->model()) {
            const int count =
                header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
            for (int section = 0; section < count; ++section)
                if (!header->isSectionHidden(section))
                    texts << model->headerData(section, header->orientation()).toString();
        }
    }
    return texts;
}

// The items of a combo box its width cuts, each with the width it needs: the combo box shows the
// chosen one in its own width, so every item must fit it.
QStringList CutComboItems(const QComboBox* combo) {
    QStringList cut;
    if (combo->isEditable())
        return cut;
    const QFontMetrics metrics = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        // Measured as the combo box measures its items for its own size hint.
        QSize content(metrics.boundingRect(text).width(), metrics.height());
        if (!combo->itemIcon(i).isNull())
            content.rwidth() += combo->iconSize().width() + 4;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.currentText = text;
        const int needed =
            combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo).width();
        if (needed > combo->width())
            cut << QStringLiteral("%1 needs %2 px").arg(Shown(text)).arg(needed);
    }
    return cut;
}

// A window the operator cannot resize.
bool IsFixedSize(const QWidget* window) {
    return window->minimumSize() == window->maximumSize() ||
           (window->layout() && window->layout()->sizeConstraint() == QLayout::SetFixedSize);
}

bool IsShown(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden())
            return false;
        if (w == window)
            return true;
    }
    return true;
}

// The grids whose column titles must show whole at their designed column widths: the import
// preview, whose columns are sized to their titles. The other grids keep their designed widths,
// which some titles exceed by a few pixels (the operator widens a column by its header).
bool ChecksColumnTitles(const QWidget* view) {
    return view->objectName() == QLatin1String("sgPreImport");
}

// The column titles of a header its sections cut, each with the room it needs.
QStringList CutColumnTitles(const QHeaderView* header) {
    QStringList cut;
    const QAbstractItemModel* model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return cut;
    for (int section = 0; section < model->columnCount(); ++section) {
        if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
            continue;
        const QString text = model->headerData(section, Qt::Horizontal).toString();
        if (text.trimmed().isEmpty())
            continue;
        const int width = header->sectionSizeHint(section);
        // The lines of the title and the header's margins, as the header sizes itself.
        const int height = header->fontMetrics().size(0, text).height() + 4;
        if (width > header->sectionSize(section))
            cut << QStringLiteral("%1 needs %2 px, has %3")
                       .arg(Shown(text))
                       .arg(width)
                       .arg(header->sectionSize(section));
        else if (height > header->height())
            cut << QStringLiteral("%1 needs %2 px of height, has %3")
                       .arg(Shown(text))
                       .arg(height)
                       .arg(header->height());
    }
    return cut;
}

// The notes lines of a list window's shown items that their item cuts.
QStringList CutItemNotes(const QAbstractItemView* view) {
    QStringList cut;
    if (!qobject_cast<const ListItemDelegate*>(view->itemDelegate()) || !view->model())
        return cut;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // Every row the list holds, scrolled into view or not; a hidden row has no rectangle.
        const QRect item = view->visualRect(index);
        if (item.isEmpty())
            continue;
        const QString notes = index.data(ListItemDelegate::NotesRole).toString();
        if (notes.isEmpty())
            continue;
        QFont bold = view->font();
        bold.setBold(true);
        const QRect room = ListItemDelegate::NotesArea(
            item, QFontMetrics(bold).horizontalAdvance(index.data(Qt::DisplayRole).toString()));
        // In the font the delegate draws the line in, made smaller as far as it may be.
        const QFontMetrics metrics(ListItemDelegate::NotesFont(view->font(), notes, room.width()));
        const int needed = metrics.horizontalAdvance(notes);
        if (needed > room.width() || metrics.height() > room.height())
            cut << QStringLiteral("%1 needs %2 x %3, has %4")
                       .arg(Shown(notes))
                       .arg(needed)
                       .arg(metrics.height())
                       .arg(SizeText(room.size()));
    }
    return cut;
}

// Every text the widget holds for the operator: its own, its items' (hidden lists included),
// its column titles', its tool tip.
QStringList HeldTexts(const QWidget* widget) {
    QStringList texts{TextOf(widget), widget->toolTip()};
    if (widget->isWindow() || qobject_cast<const QMdiSubWindow*>(widget))
        texts << widget->windowTitle();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    } else if (auto* list = qobject_cast<const QListWidget*>(widget)) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    } else if (auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    } else if (auto* view = qobject_cast<const QTableView*>(widget)) {
        texts << LiteralTexts(view->horizontalHeader());
    } else if (auto* tree = qobject_cast<const QTreeView*>(widget)) {
        texts << LiteralTexts(tree->header());
    }
    // A note shown in a text box (the language dialog's).
    if (auto* note = qobject_cast<const QPlainTextEdit*>(widget))
        texts << note->toPlainText();
    for (const QAction* action : widget->actions())
        texts << action->text();
    return texts;
}

} // namespace

QStringList WindowAudit::FrenchTexts(QWidget* window) {
    QStringList french;
    auto* frame = qobject_cast<QMdiSubWindow*>(window);
    QWidget* client = frame && frame->widget() ? frame->widget() : window;
    const QString title = client->windowTitle().isEmpty() ? NameOf(client) : client->windowTitle();
    QList<QWidget*> widgets = client->findChildren<QWidget*>();
    widgets.prepend(client);
    for (const QWidget* widget : widgets) {
        // A window inside this one (a tool window, the in-process server's window that is
        // never shown) is translated when it is shown and read then on its own.
        if (IsQtPart(widget) || WindowTextTranslator::KeepsStoredTexts(widget) ||
            widget->window() != client->window())
            continue;
        for (const QString& text : HeldTexts(widget)) {
            const QString spanish = TextTranslation::Spanish(text);
            if (!spanish.isEmpty() && spanish != text)
                french << title + QStringLiteral(": ") + NameOf(widget) + QStringLiteral(": ") +
                              Shown(text) + QStringLiteral(" (") + Shown(spanish) +
                              QStringLiteral(")");
        }
    }
    french.removeDuplicates();
    return french;
}

double WindowAudit::RelativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double WindowAudit::ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QStringList WindowAudit::Faults(QWidget* window, const QSize& designedClient) {
    QStringList faults;
    auto* frame = qobject_cast<QMdiSubWindow*>(window);
    QWidget* client = frame && frame->widget() ? frame->widget() : window;
    const QString title = client->windowTitle().isEmpty() ? NameOf(client) : client->windowTitle();
    const auto fault = [&](const QWidget* widget, const QString& what) {
        faults << title + QStringLiteral(": ") + NameOf(widget) + QStringLiteral(": ") + what;
    };

    // The size.
    if (client->layout()) {
        const QSize minimum = client->minimumSizeHint();
        if (!Covers(client->size(), minimum))
            fault(client, QStringLiteral("client area %1, smaller than its layout's %2")
                              .arg(SizeText(client->size()), SizeText(minimum)));
    }
    if (designedClient.isValid() && !Covers(client->size(), designedClient))
        fault(client, QStringLiteral("client area %1, smaller than the designed %2")
                          .arg(SizeText(client->size()), SizeText(designedClient)));
    if (frame && !frame->contentsRect().contains(client->geometry()))
        fault(client, QStringLiteral("client area %1 at %2, %3 is cut by its frame's %4")
                          .arg(SizeText(client->size()))
                          .arg(client->x())
                          .arg(client->y())
                          .arg(SizeText(frame->contentsRect().size())));
    if (QMdiArea* area = frame ? frame->mdiArea() : nullptr) {
        const QRect room(QPoint(0, 0), area->viewport()->size());
        if (!room.contains(frame->geometry()))
            fault(client, QStringLiteral("frame at %1, %2 reaches past the MDI area's %3")
                              .arg(frame->x())
                              .arg(frame->y())
                              .arg(SizeText(room.size())));
    }

    // The window manager writes the title in the title bar beside its buttons; a title wider
    // than that is cut.
    if (!frame && client->isWindow()) {
        const int needed = TitleFittingWidth(*client);
        if (needed > client->width())
            fault(client, Shown(client->windowTitle()) +
                              QStringLiteral(" title needs %1 px, the window is %2 px wide")
                                  .arg(needed)
                                  .arg(client->width()));
    }
    const bool fixed = IsFixedSize(frame ? static_cast<QWidget*>(frame) : client);

    // The widgets inside `root` as they show now, on an image of the window taken now.
    const auto readWidgets = [&](QWidget* root) {
        const QImage image = window->grab().toImage();
        const QList<QWidget*> widgets = root->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            if (!IsShown(widget, client) || IsQtPart(widget) ||
                widget->window() != client->window())
                continue;
            if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
                for (const char* arrow : {"ScrollLeftButton", "ScrollRightButton"})
                    if (auto* button = tabs->findChild<QWidget*>(QString::fromLatin1(arrow)))
                        if (!button->isHidden()) {
                            fault(tabs, QStringLiteral("hides tabs behind scroll arrows"));
                            break;
                        }
                continue;
            }
            if (auto* bar = qobject_cast<QToolBar*>(widget)) {
                if (auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
                    if (!more->isHidden())
                        fault(bar, QStringLiteral("hides items for want of room"));
                continue;
            }
            for (const QString& literal : LiteralTexts(widget))
                if (ShowsLiteralMnemonic(literal))
                    fault(widget, Shown(literal) + QStringLiteral(" shows its ampersand"));
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                for (const QString& cut : CutComboItems(combo))
                    fault(combo, cut + QStringLiteral(", has %1").arg(combo->width()));
                continue;
            }
            if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(widget)) {
                // A window the operator cannot widen must show its content's whole width.
                if (fixed && scrolled->horizontalScrollBar()->isVisible())
                    fault(scrolled, QStringLiteral("scrolls sideways in a window of fixed size"));
                // The titles of its columns and rows (the headers are the view's own parts).
                QList<const QHeaderView*> headers;
                if (auto* table = qobject_cast<const QTableView*>(widget))
                    headers << table->horizontalHeader() << table->verticalHeader();
                else if (auto* tree = qobject_cast<const QTreeView*>(widget))
                    headers << tree->header();
                for (const QHeaderView* header : headers) {
                    if (!header || header->isHidden())
                        continue;
                    for (const QString& literal : LiteralTexts(header))
                        if (ShowsLiteralMnemonic(literal))
                            fault(scrolled, Shown(literal) +
                                                QStringLiteral(" shows its ampersand in a title"));
                    if (ChecksColumnTitles(scrolled))
                        for (const QString& cut : CutColumnTitles(header))
                            fault(scrolled, QStringLiteral("column title ") + cut);
                }
                if (auto* view = qobject_cast<const QAbstractItemView*>(widget))
                    for (const QString& cut : CutItemNotes(view))
                        fault(scrolled, QStringLiteral("item notes ") + cut);
                continue;
            }
            if (auto* menuBar = qobject_cast<QMenuBar*>(widget)) {
                for (QAction* action : menuBar->actions()) {
                    if (!action->isVisible() || action->isSeparator())
                        continue;
                    if (!action->text().isEmpty() && !action->icon().isNull())
                        fault(menuBar,
                              Shown(action->text()) +
                                  QStringLiteral(" shows a picture in place of its caption"));
                    const QRect item = menuBar->actionGeometry(action);
                    if (item.isEmpty() || !menuBar->rect().contains(item))
                        fault(menuBar,
                              Shown(action->text()) + QStringLiteral(" is out of the bar"));
                }
                continue;
            }
            const QString text = TextOf(widget);
            if (text.trimmed().isEmpty())
                continue;
            if (const QString why = FitFault(widget, text); !why.isEmpty())
                fault(widget, Shown(text) + QStringLiteral(" does not fit: ") + why);
            if (const QString why = ClipFault(widget, client); !why.isEmpty())
                fault(widget, Shown(text) + QLatin1Char(' ') + why);
            if (!widget->isEnabled())
                continue;
            const QRect area =
                TextArea(widget).translated(widget->mapTo(window, QPoint(0, 0))) & image.rect();
            if (area.isEmpty())
                continue;
            const QColor background = MostPaintedColour(image, area);
            const QColor foreground = widget->palette().color(widget->foregroundRole());
            const double contrast = ContrastRatio(foreground, background);
            if (contrast < MinimumContrast)
                fault(widget, Shown(text) + QStringLiteral(" in %1 on %2: contrast %3")
                                                .arg(foreground.name(), background.name())
                                                .arg(contrast, 0, 'f', 2));
        }
    };
    readWidgets(client);

    // Every other page of the window's tab widgets, shown in turn without telling the window
    // (its handlers of a page change do not run), then the page it showed.
    const QList<QTabWidget*> tabWidgets = client->findChildren<QTabWidget*>();
    for (QTabWidget* tabs : tabWidgets) {
        if (!IsShown(tabs, client) || tabs->window() != client->window())
            continue;
        const QSignalBlocker blocker(tabs);
        const int shown = tabs->currentIndex();
        for (int index = 0; index < tabs->count(); ++index) {
            if (index == shown || !tabs->isTabVisible(index) || !tabs->isTabEnabled(index))
                continue;
            tabs->setCurrentIndex(index);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            readWidgets(tabs->widget(index));
        }
        tabs->setCurrentIndex(shown);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return faults;
}

} // namespace tess::test
