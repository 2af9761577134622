#pragma once

#include "workstation/sitedb/ModalResult.h"
#include "workstation/sitedb/SiteRecord.h"

#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <array>
#include <functional>

namespace tess {

class MessageSink;
class Session;
class TdmApplication;
class TdmSite;

// "Ajouter Site" / "Modifier Site": the coordinates of a site. With an empty `DatabaseFileName`
// it adds a site (a new site database, its row in the list of sites, then its SITES row);
// with the open site's file name it modifies that site's row and its name in the list. The
// writes are `SiteRecordStore`'s; this window binds the fields, the right check and the
// closing question.
//
// Results (`exec`): Ok when saved; Close for "Annuler"; Cancel for the close box (after the
// question, when one is asked).
class TdlgSiteCreation : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContextAdd = 3005;
    static constexpr int HelpContextModify = 3006;

    // Picks a sound file: the owner and the file type filter; empty when none was chosen.
    using SoundFileChooser = std::function<QString(QWidget* owner, const QString& filter)>;

    // `OperatorSession` may be null (no right then); the modules and the sink outlive the dialog.
    TdlgSiteCreation(QWidget* owner, Session* OperatorSession, TdmApplication& application,
                     TdmSite& site, MessageSink& messages);

    // Set by the caller before the modal run to modify the open site; after an addition that
    // ended with Ok, the file name of the database made for the new site.
    QString DatabaseFileName;
    // The site's DATE_CREATION (null until read, or until an addition stamps it).
    QDateTime CreationTimeStamp;

    bool Changed() const { return changed_; }
    // Tests replace the file dialog.
    void SetSoundFileChooser(SoundFileChooser chooser) { chooseSoundFile_ = std::move(chooser); }

    // The record as the fields hold it, with `CreationTimeStamp`.
    SiteRecord FieldsRecord() const;

    QTabWidget* PageControl1 = nullptr;
    QWidget* tsCoordon = nullptr;
    QWidget* tsPerso = nullptr;
    QLineEdit* edSite = nullptr;
    QLineEdit* edClient = nullptr;
    QLineEdit* edAdresse1 = nullptr;
    QLineEdit* edAdresse2 = nullptr;
    QLineEdit* edCode = nullptr;
    QLineEdit* edVille = nullptr;
    QLineEdit* edTelephone = nullptr;
    QLineEdit* edMail = nullptr;
    QLineEdit* edEventSound = nullptr;
    QToolButton* SpeedButton_Famille = nullptr;
    std::array<QLineEdit*, SiteRecord::FreeFieldCount> edLibre{};
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;
    // 0 "Modifier Site", 1 "Ajouter Site", 2 "Fichier audio", 3 the too-long message.
    QListWidget* ListBoxDialogSiteCreation = nullptr;

public slots:
    void FormShow();
    void edSiteChange();
    void edChange();
    void SpeedButton_FamilleClick();
    // Writes the record; true when everything was written. Every refusal is shown here.
    bool Save();

    // Every end of the modal run passes here: the close box and Esc arrive as Rejected.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Right "home_sites" with RightModify for the session operator; false without a session or
    // when the rights cannot be read.
    bool CanModifySites() const;
    void UpdateSaveButton();
    // The closing rules; ModalResult::None keeps the dialog open.
    ModalResult FormClose(ModalResult result);
    QString ListText(int index) const;
    // The edit's label, for the too-long message.
    QString FieldLabel(int columnIndex) const;

    Session* session_;
    TdmApplication& application_;
    TdmSite& site_;
    MessageSink& messages_;
    SoundFileChooser chooseSoundFile_;
    bool changed_ = false;
    bool shown_ = false;
    std::array<QString, 14> fieldLabels_;
};

} // namespace tess
