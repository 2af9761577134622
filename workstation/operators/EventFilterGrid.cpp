/*
 * Builds a checkable list of event kinds under category headings and turns the ticked ones into
 * colour and sound entries. A fill writes the general settings first, then an operator's own
 * settings override them. The model's cells are the only store: code and colour are kept as
 * decimal text and parsed back when needed. The filling_ flag marks writes made by the code, so
 * that only the user's edits reach the Modified signal.
 */
#include "workstation/operators/EventFilterGrid.h"

#include "common/TextHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/TEvenements.h"
#include "workstation/core/TEvenementsPerso.h"
#include "workstation/events/LiveEventFeed.h"
#include "workstation/operators/GroupedGridRows.h"

#include <QApplication>
#include <QColorDialog>

namespace tess {

namespace {

const QString SoundOn = QStringLiteral("O");
const QString SoundOff = QStringLiteral("N");

} // namespace

QString EventCategoryCaption(qint32 category) {
    // Categories 1 to 7 take texts 61 to 67, so 3 gives text 63. Another number is shown as
    // itself, so 9 gives "9".
    if (category >= 1 && category <= 7)
        return MessageTable::Textes(60 + category);
    return QString::number(category);
}

qint32 StoredColourOf(const QColor& colour) {
    // Red goes in the low byte, then green, then blue; alpha is dropped. Red 255, green 128, blue
    // 0 gives 255 + 128 * 256 = 33023. The result stays below 2^24, so it is never negative.
    return qint32(quint32(colour.red()) | (quint32(colour.green()) << 8) |
                  (quint32(colour.blue()) << 16));
}

EventFilterGrid::EventFilterGrid(MessageSink& messages, QObject* parent)
    : QObject(parent), messages_(messages) {
    model_.setColumnCount(ColumnCount);
    model_.setHorizontalHeaderLabels({QString(), QStringLiteral("Evénement"),
                                      QStringLiteral("Action"), QStringLiteral("Couleur"),
                                      QStringLiteral("Son"), QString(), QString(), QString()});
    picker_ = [](const QColor& initial) -> std::optional<QColor> {
        const QColor picked = QColorDialog::getColor(initial);
        // Qt returns an invalid colour when the dialog is cancelled. It becomes an empty optional,
        // which ClickCell takes as no change.
        if (!picked.isValid())
            return std::nullopt;
        return picked;
    };
    connect(&model_, &QStandardItemModel::itemChanged, this, &EventFilterGrid::OnItemChanged);
}

void EventFilterGrid::FillEventFilterGrid(const TdmApplication& application, qint32 filterItem,
                                          qint32 operatorId) {
    filling_ = true;
    model_.removeRows(0, model_.rowCount());
    try {
        // The settings of operator 0 supply only the initial sound boxes; the row colour comes
        // from the event itself.
        const TEvenementsPerso presets(application, 0);
        const TEvenements events(application);
        QString heading;
        for (const auto& [code, event] : events.Events()) {
            const QString category = EventCategoryCaption(event.Group);
            GroupedGridRows::HeadingFor(model_, category, heading);
            bool shown = false;
            // Item 0 ticks every kind, items 1 and 2 those of their model, and another value ticks
            // none. These ticks stand only if no operator's settings are applied afterwards.
            switch (filterItem) {
            case 0:
                shown = true;
                break;
            case 1:
                shown = events.InAdministrateurModel(code);
                break;
            case 2:
                shown = events.InExploitantModel(code);
                break;
            default:
                break;
            }
            qint32 presetColour = 0;
            QString presetSound;
            const bool sound =
                presets.Find(code, presetColour, presetSound) && presetSound == SoundOn;
            model_.appendRow(
                {GroupedGridRows::TextCell(QString()), GroupedGridRows::BoxCell(event.Name, shown),
                 GroupedGridRows::TextCell(event.ActionName), GroupedGridRows::TextCell(QString()),
                 GroupedGridRows::BoxCell(QString(), sound),
                 GroupedGridRows::TextCell(QString::number(code)),
                 GroupedGridRows::TextCell(QString()), GroupedGridRows::TextCell(QString())});
            // The two calls below find their cells through the model, so the row has to be
            // appended first.
            const int row = model_.rowCount() - 1;
            SetRowColour(row, event.Colour);
            UpdateRowFlags(row);
        }
    } catch (const std::exception& e) {
        // The failure is reported, not thrown. Rows appended before it stay in the grid, and
        // filling_ is still cleared below.
        messages_.Error(MessageTable::Textes(3) + ExceptionMessages(e));
    }
    filling_ = false;
    // The operator's settings come last because they are matched against the codes of the rows
    // just built.
    if (operatorId != 0)
        ApplyOperatorEventSettings(application, operatorId);
}

void EventFilterGrid::ApplyOperatorEventSettings(const TdmApplication& application,
                                                 qint32 operatorId) {
    filling_ = true;
    try {
        const TEvenementsPerso own(application, operatorId);
        for (int row = 0; row < model_.rowCount(); ++row) {
            if (IsHeading(row))
                continue;
            qint32 colour = 0;
            QString sound;
            // Having an entry is what makes a kind shown for the operator. One without settings
            // therefore ends with every kind unticked, whatever filterItem had ticked.
            if (own.Find(Code(row), colour, sound)) {
                SetRowColour(row, colour);
                SetChecked(row, ColEvent, true);
                SetChecked(row, ColSound, sound == SoundOn);
            } else {
                // Only the tick is removed: the row keeps the colour and the sound box that the
                // fill gave it.
                SetChecked(row, ColEvent, false);
            }
            // Must follow the ticks, since the flags depend on whether the kind is shown.
            UpdateRowFlags(row);
        }
    } catch (const std::exception& e) {
        messages_.Error(MessageTable::Textes(3) + ExceptionMessages(e));
    }
    filling_ = false;
}

bool EventFilterGrid::IsHeading(int row) const {
    return GroupedGridRows::IsHeading(model_, row);
}

bool EventFilterGrid::IsShown(int row) const {
    const QStandardItem* item = model_.item(row, ColEvent);
    return item && !IsHeading(row) && item->checkState() == Qt::Checked;
}

bool EventFilterGrid::HasSound(int row) const {
    // Reads the sound box alone. It can be ticked on a kind that is not shown, so callers that
    // need both must also ask IsShown.
    const QStandardItem* item = model_.item(row, ColSound);
    return item && !IsHeading(row) && item->checkState() == Qt::Checked;
}

qint32 EventFilterGrid::Code(int row) const {
    const QStandardItem* item = model_.item(row, ColCode);
    // A missing cell or text that is not a number gives 0.
    return item ? item->text().toInt() : 0;
}

qint32 EventFilterGrid::ColourValue(int row) const {
    const QStandardItem* item = model_.item(row, ColColourValue);
    return item ? item->text().toInt() : 0;
}

QColor EventFilterGrid::DisplayColour(int row) const {
    return LiveEventFeed::Colour(ColourValue(row), QApplication::palette());
}

int EventFilterGrid::RowOf(qint32 code) const {
    // Headings are skipped because Code could return 0 for them, which a search for code 0 would
    // then match.
    for (int row = 0; row < model_.rowCount(); ++row)
        if (!IsHeading(row) && Code(row) == code)
            return row;
    return -1;
}

bool EventFilterGrid::CanEditCell(int row, int column) const {
    if (row < 0 || row >= model_.rowCount() || IsHeading(row))
        return false;
    // A shown kind can be edited in all columns but the action; one not shown offers only its own
    // box, so it must be ticked before its colour or sound can change.
    if (IsShown(row))
        return column != ColAction;
    return column == ColEvent;
}

void EventFilterGrid::ClickCell(int row, int column) {
    if (column != ColColour || row < 0 || IsHeading(row) || !IsShown(row) || !picker_)
        return;
    const std::optional<QColor> picked = picker_(DisplayColour(row));
    if (!picked)
        return;
    // Recolouring writes several cells, each of which signals a change. The flag silences them,
    // and the single Modified is emitted by hand below.
    filling_ = true;
    SetRowColour(row, StoredColourOf(*picked));
    model_.item(row, ColColour)->setBackground(*picked);
    filling_ = false;
    modified_ = true;
    emit Modified();
}

QList<TEventColourEntry> EventFilterGrid::FilterList() const {
    QList<TEventColourEntry> entries;
    for (int row = 0; row < model_.rowCount(); ++row) {
        // A sound or colour left on an unticked kind is not reported.
        if (IsHeading(row) || !IsShown(row))
            continue;
        entries.append({Code(row), ColourValue(row), HasSound(row) ? SoundOn : SoundOff});
    }
    return entries;
}

void EventFilterGrid::OnItemChanged(QStandardItem* item) {
    if (filling_ || IsHeading(item->row()))
        return;
    const int row = item->row();
    filling_ = true;
    // When the user unticks a kind its sound goes too, and ticking it again does not bring the
    // sound back. ApplyOperatorEventSettings does not pass through here, so it leaves the sound
    // box alone.
    if (item->column() == ColEvent && !IsShown(row))
        SetChecked(row, ColSound, false);
    // Changing flags signals the model again, so this has to stay inside the filling_ section or
    // it would call back into this method.
    UpdateRowFlags(row);
    filling_ = false;
    modified_ = true;
    emit Modified();
}

void EventFilterGrid::SetRowColour(int row, qint32 colour) {
    // The number is kept as given, because the colour displayed is worked out with the palette and
    // need not match it. ColourValue and FilterList read this cell, not the text colour.
    model_.item(row, ColColourValue)->setText(QString::number(colour));
    const QColor shown = LiveEventFeed::Colour(colour, QApplication::palette());
    model_.item(row, ColEvent)->setForeground(shown);
    model_.item(row, ColAction)->setForeground(shown);
}

void EventFilterGrid::SetChecked(int row, int column, bool checked) {
    if (QStandardItem* item = model_.item(row, column))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The "Son" box follows the edit rule: a kind not shown keeps it as it is.
void EventFilterGrid::UpdateRowFlags(int row) {
    QStandardItem* sound = model_.item(row, ColSound);
    // The flags are rebuilt from scratch each time. Leaving out ItemIsUserCheckable stops the user
    // from toggling the box but does not change its tick.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsShown(row))
        flags |= Qt::ItemIsUserCheckable;
    sound->setFlags(flags);
}

} // namespace tess
