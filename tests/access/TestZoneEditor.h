#pragma once

#include "workstation/access/EditionWindowBase.h"

#include <QByteArray>

#include <functional>

namespace tess::test {

// An edition window of the guarded kind on a table with a sector column (the anti-passback
// zones), for the parts of the pattern the sector window does not have: the sector check list,
// the guarded rights, the view dialog, a record that cannot be built.
class TestZoneEditor : public EditionWindowBase {
    Q_OBJECT
public:
    TestZoneEditor(QWidget* owner, Session* session, qint32 recordId, const AccessContext& context,
                   LastSectorRule lastSector = LastSectorRule::RefusedUnlessAllSectors);

    bool failBuild = false;
    // Renames sector 1 through the site module in the row's transaction, then succeeds or not.
    bool renameSectorWithRow = false;
    bool failMembers = false;
    // The creation fails, or finds no free number (the id stays the new-record id).
    bool failCreation = false;
    bool noFreeNumber = false;
    // Runs after the pattern's first-show work, as a window's own loading does (a modal
    // message box there runs a nested event loop).
    std::function<void()> afterShow;

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live) override;
    bool WriteMembers() override;
    void FormShow() override;
};

} // namespace tess::test
