#pragma once

#include "workstation/access/EditionWindowBase.h"

class QTableWidget;
class QTableWidgetItem;

namespace tess {

// What the output group and lift group editors share: a numbered group row (label, validity)
// with no sector column, created by the site's procedure (all 100 numbers taken: as a failed
// creation), a grid of members on the one page, and no live update: the groups reach the
// controllers with the next parameter transfer.
class GroupEditionWindow : public EditionWindowBase {
    Q_OBJECT
public:
    QTableWidget* AdvStringGrid1 = nullptr;

    // A read-only cell of the grid.
    static QTableWidgetItem* Cell(const QString& text);

protected:
    // `prefix` names the group's columns: "GRS" gives GRS_ID, GRS_LIBELLE, GRS_VALIDE.
    struct GroupTable {
        QString objectName;
        QString caption;
        int helpContext = 0;
        QString table;
        QString prefix;
        QString rightsKey;
    };
    GroupEditionWindow(QWidget* owner, Session* session, qint32 recordId,
                       const AccessContext& context, const GroupTable& group,
                       const QStringList& columnTitles);

    void FormShow() override;

private:
    static EditionWindowParameters Parameters(const GroupTable& group);
};

} // namespace tess
