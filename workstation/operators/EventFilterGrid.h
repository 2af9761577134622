#pragma once

#include "workstation/core/TdmApplication.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QStandardItemModel>

#include <functional>
#include <optional>

class MessageSink;

namespace tess {

// The event filter grid of the operator editor ("Filtre des événements"): every event kind of
// the catalogue under a heading row per category, with its "shown" box, its action, its
// colour and its "Son" box. The filter model preset fills it; an operator's stored rows then
// decide exactly which kinds are shown, in his colours. Colours stay in their stored form
// (0x00BBGGRR, or 0xFF0000nn for a system colour) and are converted only for display. Fills
// never count as changes; a box or colour the user changes does.
class EventFilterGrid : public QObject {
    Q_OBJECT
public:
    enum Column : int {
        ColEmpty = 0,
        ColEvent = 1,       // name, with the "shown" box
        ColAction = 2,      // action text
        ColColour = 3,      // painted in the picked colour
        ColSound = 4,       // the "Son" box
        ColCode = 5,        // event code, hidden
        ColUnused = 6,      // hidden
        ColColourValue = 7, // stored colour value in decimal, hidden
        ColumnCount = 8,
    };

    // Asks the user for a colour from the given one; nothing when he cancels.
    using ColourPicker = std::function<std::optional<QColor>(const QColor& initial)>;

    explicit EventFilterGrid(MessageSink& messages, QObject* parent = nullptr);

    QStandardItemModel* Model() { return &model_; }
    const QStandardItemModel* Model() const { return &model_; }
    // Replaces the colour dialog (tests).
    void SetColourPicker(ColourPicker picker) { picker_ = std::move(picker); }

    // Rebuilds the grid from the catalogue and operator 0's sound presets for the filter model
    // radio item (-1: none selected), then, for an operator id other than 0, applies his rows.
    // Read failures go to the error box; the grid keeps what was filled.
    void FillEventFilterGrid(const TdmApplication& application, qint32 filterItem,
                             qint32 operatorId);
    // The operator's rows decide which kinds are shown, with his colours and sound flags.
    void ApplyOperatorEventSettings(const TdmApplication& application, qint32 operatorId);

    static bool IsColumnHidden(int column) { return column >= ColCode; }
    static QList<int> HiddenColumns() { return {ColCode, ColUnused, ColColourValue}; }
    static QList<int> FittedColumns() { return {ColAction, ColColour}; }
    bool IsHeading(int row) const;
    bool IsShown(int row) const;
    bool HasSound(int row) const;
    qint32 Code(int row) const;
    qint32 ColourValue(int row) const;
    // The colour the row's name and action are drawn in.
    QColor DisplayColour(int row) const;
    // The row of an event code, or -1.
    int RowOf(qint32 code) const;

    bool CanEditCell(int row, int column) const;
    // A click on a cell: "Couleur" of a shown kind opens the colour picker.
    void ClickCell(int row, int column);

    // The save's filter list: one entry per shown kind, in grid order.
    QList<TEventColourEntry> FilterList() const;

    bool IsModified() const { return modified_; }
    void ClearModified() { modified_ = false; }

signals:
    void Modified();

private:
    void OnItemChanged(QStandardItem* item);
    void SetRowColour(int row, qint32 colour);
    void SetChecked(int row, int column, bool checked);
    void UpdateRowFlags(int row);

    MessageSink& messages_;
    QStandardItemModel model_;
    ColourPicker picker_;
    bool filling_ = false;
    bool modified_ = false;
};

// The text of an event category (lib_num_ev): its lstTextes caption for 1 to 7, else the
// number.
QString EventCategoryCaption(qint32 category);
// The stored colour value (0x00BBGGRR) of a colour picked on screen.
qint32 StoredColourOf(const QColor& colour);

} // namespace tess
