#include "workstation/access/SectorCheckList.h"

#include "workstation/access/SectorChecks.h"

#include <QListWidget>
#include <QScrollBar>

namespace tess {

namespace {
constexpr int kSectorIdRole = Qt::UserRole + 1;
} // namespace

void SectorCheckList::Fill(QListWidget& list, const TextObjectList& sectors) {
    list.clear();
    for (const auto& [label, id] : sectors) {
        SectorChecks::Bit(id); // an id outside 1 to 32 is a read error
        auto* item = new QListWidgetItem(label, &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(kSectorIdRole, id);
        item->setCheckState(Qt::Unchecked);
    }
    // Every label shows whole beside its check box, with room for a scroll bar: the window
    // that holds the list is sized from its layout once it is filled.
    list.setMinimumWidth(list.sizeHintForColumn(0) + 2 * list.frameWidth() +
                         list.verticalScrollBar()->sizeHint().width());
}

qint32 SectorCheckList::SectorOf(const QListWidget& list, int row) {
    return list.item(row)->data(kSectorIdRole).toInt();
}

void SectorCheckList::Show(QListWidget& list, qint32 mask) {
    for (int i = 0; i < list.count(); ++i) {
        const quint32 bit = SectorChecks::Bit(SectorOf(list, i));
        list.item(i)->setCheckState((quint32(mask) & bit) ? Qt::Checked : Qt::Unchecked);
    }
}

qint32 SectorCheckList::Apply(const QListWidget& list, qint32 mask) {
    quint32 result = quint32(mask);
    for (int i = 0; i < list.count(); ++i) {
        const quint32 bit = SectorChecks::Bit(SectorOf(list, i));
        result = list.item(i)->checkState() == Qt::Checked ? (result | bit) : (result & ~bit);
    }
    return qint32(result);
}

qint32 SectorCheckList::ListedMask(const QListWidget& list) {
    quint32 mask = 0;
    for (int i = 0; i < list.count(); ++i)
        mask |= SectorChecks::Bit(SectorOf(list, i));
    return qint32(mask);
}

bool SectorCheckList::AnyChecked(const QListWidget& list) {
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            return true;
    return false;
}

} // namespace tess
