#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/users/EnrollerPanel.h"
#include "workstation/users/EnrolmentIdentifiers.h"
#include "workstation/users/EnrolmentRules.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRandomGenerator;
class QSpinBox;
class QVBoxLayout;

namespace tess {

class CollapsiblePanel;
class Session;
class usb_hid;

// What both enrolment dialogs share: the identifiers read at opening, the sector check list,
// the enroller panel with its own usb_hid (the dialog owns it: no global), the settings of the
// enroller, and the opening and closing orders. Each dialog adds its pages and its save.
class EnrolmentDialogBase : public QDialog {
    Q_OBJECT
public:
    // Tests give a fake desk enroller and a seeded generator.
    struct Seams {
        std::function<std::unique_ptr<usb_hid>()> makeDevice;
        QRandomGenerator* random = nullptr; // the program's self-seeded one when null
    };

    EnrolmentDialogBase(QWidget* owner, Session* session, const AccessContext& context,
                        const EnrollerVariant& variant, const Seams& seams);
    ~EnrolmentDialogBase() override;

    EnrollerPanel& Enroller() { return *enroller_; }
    EnrolmentIdentifiers& Identifiers() { return identifiers_; }
    int ActiveIdentifierCount() const { return activeIdentifierCount_; }

    // Every dialog close (OK, Cancel, the close box) runs the closing order first.
    void done(int result) override;

    QListWidget* lboxSocietes = nullptr;
    CollapsiblePanel* CategoryPanelSecteurs = nullptr;
    CollapsiblePanel* CategoryPanelEnroleur = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

    // The opening order; `tickSectors` ticks every listed sector.
    virtual void FormShow() = 0;
    // The save of the dialog's settings, last step of the close.
    virtual void SaveEnrolmentSettings() = 0;
    // The desk length field the desk enroller fits its numbers to.
    virtual int DeskLength() const = 0;
    // A number read by the enroller.
    virtual void EnrollerNumber(const QString& number) = 0;

    // Opening steps 1 to 4: the known identifiers, the active count (0 when unread), the
    // sectors of the operator (ticked or not), the desk view with the enroller stopped.
    void OpenIdentifiers(bool tickSectors);
    // Opening step 6.
    void RestoreSiteReader() { enroller_->Logic().RestoreSiteReader(); }

    // The settings of "Sélection d'un enrôleur", from "Enroleur" to "Enroleur valide", read
    // and applied like the operator's clicks, or written.
    void LoadEnrollerSettings(const QString& key);
    void SaveEnrollerSettings(const QString& key);
    // "Secteur": the panel "Secteurs" collapsed.
    void LoadSectorPanel(const QString& key);
    void SaveSectorPanel(const QString& key);

    // The mask of new identifiers from the sector list; none (and an error box) for a sector
    // outside 1 to 32, before anything is inserted.
    std::optional<quint32> SectorMaskOfList();

    // The parts both dialogs build alike: "Type identifiant" (Badge, Code, Autre in three
    // columns, "Badge" chosen) added to `layout`, a length field (4 to 16, 13), a digits field.
    static QButtonGroup* MakeTypeGroup(QWidget* page, QVBoxLayout* layout);
    static QSpinBox* MakeLengthField(QWidget* page);
    static QLineEdit* MakeDigitsField(QWidget* page, int maxLength);
    static QString TypeText(int type);
    // The dialog's layout: its columns, then the command frame and the two buttons below.
    void PlaceParts(QHBoxLayout* columns, QPushButton* validate, QPushButton* cancel);

    QRandomGenerator& Random();
    MessageSink& Messages() { return *context_.messages; }
    TdmSite& Site() { return *context_.site; }
    void ShowText(int text); // error box with lstTextes `text`
    void ShowInformation(int text);

    Session* session_ = nullptr;
    AccessContext context_;
    EnrolmentIdentifiers identifiers_;
    int activeIdentifierCount_ = 0;
    EnrollerPanel* enroller_ = nullptr;

private:
    Seams seams_;
    bool shown_ = false;
    bool closing_ = false;
};

} // namespace tess
