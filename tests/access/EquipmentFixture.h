#pragma once

#include "tests/access/AccessFixture.h"
#include "workstation/access/TfrmEquipement.h"
#include "workstation/core/HomeWindowFactory.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QTreeWidgetItem;

namespace tess::test {

// The equipment window on a real site database, in the home window's MDI area, with the
// access windows registered in a factory of its own and the modal windows answered by the
// test: `answer` gets each modal window and gives its result (Rejected when not set).
class EquipmentFixture : public AccessFixture {
protected:
    void SetUp() override;

    TfrmEquipement* OpenEquipment();

    void AddController(qint32 number, const QString& model = QStringLiteral("6170"));
    void AddReader(qint32 number, qint32 controller, qint32 bus, const QString& ref = "1",
                   const QString& label = QString());
    void AddOutputModule(qint32 controller, qint32 bus, qint32 address);

    // The node of controller `controller`, its bus `bus`, the module of `address` on it.
    static QTreeWidgetItem* ControllerNode(TfrmEquipement& window, qint32 controller);
    static QTreeWidgetItem* BusNode(TfrmEquipement& window, qint32 controller, qint32 bus);
    static QTreeWidgetItem* ModuleNode(TfrmEquipement& window, qint32 controller, qint32 bus,
                                       qint32 model, qint32 address);
    static void Select(TfrmEquipement& window, QTreeWidgetItem* node);
    // The texts of the nodes below `node` (the top level for null).
    static QStringList ChildTexts(TfrmEquipement& window, QTreeWidgetItem* node);

    // The open edition window of that class and record, or null.
    QWidget* Editor(const char* className, qint32 recordId);

    HomeWindowFactory factory_;
    std::function<int(QDialog&)> answer;
    // The class names of the modal windows run, in order.
    QStringList modals;
    QList<int> factoryCommands;
};

} // namespace tess::test
