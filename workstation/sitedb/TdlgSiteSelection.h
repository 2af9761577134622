#pragma once

#include "workstation/sitedb/SiteSelectionList.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>

namespace tess {

class MessageSink;
class TdmApplication;

// "Site ouvrir": the operator chooses the site to open from the application database's list of
// sites, sorted newest first, oldest first or by name. The site this user chose last is
// preselected, also after a restart of the program. Result Ok (`exec`): the caller opens
// `SelectedSiteName` from `SelectedDatabaseFileName`; "Annuler" ends with Close.
class TdlgSiteSelection : public QDialog {
    Q_OBJECT
public:
    // The application module and the sink outlive the dialog.
    TdlgSiteSelection(QWidget* owner, TdmApplication& application, MessageSink& messages);

    QString SelectedSiteName;
    QString SelectedDatabaseFileName;
    // ID_SITE of the last choice, -1 when none; used by the first fill only.
    qint32 RememberedSiteId = -1;

    // 0 "les plus récents", 1 "les plus anciens", 2 "ordre alphabétique".
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The rows behind the items of `cbSites`, in the same order.
    const QList<SiteSelectionList::Row>& Rows() const { return rows_; }

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Buttons = nullptr;
    QComboBox* cbSites = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

public slots:
    void FormShow();
    void RadioGroup1Click();
    void btnValiderClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    TdmApplication& application_;
    MessageSink& messages_;
    QList<SiteSelectionList::Row> rows_;
};

} // namespace tess
