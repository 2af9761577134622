#pragma once

// Stand-ins for the windows the equipment window opens whose content is not written yet: the
// window of the output module outputs and the reader module cloning wizard. Each has the class
// name, window name and caption the equipment window relies on; the real windows replace them
// one by one.

#include "workstation/core/PlaceholderWindows.h"

namespace tess {

class Session;

// "Sorties VXM 4390": the outputs of every output module of the site.
class TForm_Sorties_4390 : public PlaceholderDialog {
    Q_OBJECT
public:
    TForm_Sorties_4390(QWidget* owner, Session* session);
};

// "Assistant de clonage de module QRN": the destination of a copy of a reader module, read by
// the equipment window after an OK result.
class TwizClonageQRN : public PlaceholderDialog {
    Q_OBJECT
public:
    explicit TwizClonageQRN(QWidget* owner);

    qint32 DestinationController() const { return controller_; }
    qint32 DestinationBus() const { return bus_; }
    qint32 DestinationAddress() const { return address_; }
    // The choice the wizard's pages make.
    void Choose(qint32 controller, qint32 bus, qint32 address);

private:
    qint32 controller_ = 0;
    qint32 bus_ = 0;
    qint32 address_ = 0;
};

} // namespace tess
