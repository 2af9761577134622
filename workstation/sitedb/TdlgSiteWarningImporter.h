#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace tess {

// "Importer un site": the archive being imported holds a site that is already in the list of
// sites. Result Ok (`exec`, "Importer") with `ItemIndex` 0 to replace the existing site, 1 to
// add the imported one beside it; Cancel ("Annuler", the close box) imports nothing.
class TdlgSiteWarningImporter : public QDialog {
    Q_OBJECT
public:
    enum Choice { ReplaceExisting = 0, AddToList = 1 };

    explicit TdlgSiteWarningImporter(QWidget* owner = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);
    // The close box and Esc arrive as Rejected: the window's Cancel.
    void done(int result) override;

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QButtonGroup* RadioGroup1 = nullptr;
    QPushButton* btnImporter = nullptr;
    QPushButton* btnAnnuler = nullptr;
};

} // namespace tess
