#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tess {

class TdmSite;

// "Assistant de clonage de module QRN": where a copy of a reader module goes, in three pages
// (controller, bus, free module address). The equipment window reads the choice after an OK
// result and makes the copy. The address page offers only the addresses no reader module of
// that bus holds, read anew at each visit; while it offers none, "Créer" stays unavailable.
class TwizClonageQRN : public QDialog {
    Q_OBJECT
public:
    TwizClonageQRN(QWidget* owner, TdmSite* site);

    enum Page { PageController, PageBus, PageAddress };

    qint32 DestinationController() const { return controller_; }
    qint32 DestinationBus() const { return bus_; }
    qint32 DestinationAddress() const { return address_; }
    // The choice the pages make, kept for the equipment window.
    void Choose(qint32 controller, qint32 bus, qint32 address);

    // --- handlers named as the window's components
    void btnSuivantClick();
    void imgPrecedentClick();
    void btnTerminerClick();
    void UpdateButtons();

    // --- components
    QStackedWidget* PageControl1 = nullptr;
    QLabel* lblTitre = nullptr;
    QComboBox* cbCentrales = nullptr;
    QComboBox* cbBus = nullptr;
    QComboBox* cbAdresse = nullptr;
    QToolButton* imgPrecedent = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnAnnuler = nullptr;
    QPushButton* btnTerminer = nullptr;

private:
    void BuildComponents();
    void FillControllers();
    void FillBuses();
    void FillAddresses();
    void ShowPage(int page);

    TdmSite* site_;
    qint32 controller_ = 0;
    qint32 bus_ = 0;
    qint32 address_ = 0;
};

} // namespace tess
