/*
 * Copies both text tables of `MessageTable` into list widgets once, at construction; later reads
 * go to the widgets, not the table.
 */
#include "workstation/core/TfrmMessages.h"

#include "common/texts/MessageTable.h"

namespace tess {

TfrmMessages* frmMessages = nullptr;

namespace {

QString ItemText(const QListWidget* list, int index) {
    // `item` gives null past the last row: with three rows, -1 and 3 both yield an empty string.
    const QListWidgetItem* item = index >= 0 ? list->item(index) : nullptr;
    return item ? item->text() : QString();
}

} // namespace

TfrmMessages::TfrmMessages(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("frmMessages"));
    setWindowTitle(QStringLiteral("Messages Tessaline"));
    lstTextes = new QListWidget(this);
    lstTextes->setObjectName(QStringLiteral("lstTextes"));
    lstInfos = new QListWidget(this);
    lstInfos->setObjectName(QStringLiteral("lstInfos"));
    // Appended in table order, so row k holds text k; sorting the list would break lookups.
    for (int i = 0; i < MessageTable::TextesCount(); ++i)
        lstTextes->addItem(MessageTable::Textes(i));
    for (int i = 0; i < MessageTable::InfosCount(); ++i)
        lstInfos->addItem(MessageTable::Infos(i));
    // Hidden explicitly, or showing the owner would show this child too.
    hide();
}

QString TfrmMessages::Textes(int index) const {
    return ItemText(lstTextes, index);
}

QString TfrmMessages::Infos(int index) const {
    return ItemText(lstInfos, index);
}

} // namespace tess
