#pragma once

#include "workstation/access/EditionWindowBase.h"

namespace tess {

// "Paramétrage secteur": the label and validity of one sector, an MDI child placed by the
// sector list. Save is shown only with `RightModify` on "settings_areas"; the label errors are
// shown at once. A saved sector goes to every controller as its 58-byte record.
class TfrmSocieteEdition : public EditionWindowBase {
    Q_OBJECT
public:
    TfrmSocieteEdition(QWidget* owner, Session* session, qint32 recordId,
                       const AccessContext& context);

    static EditionWindowParameters SectorParameters();

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live) override;
};

} // namespace tess
