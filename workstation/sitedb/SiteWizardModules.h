#pragma once

#include "workstation/sitedb/TModule.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace tess {

class MessageSink;

// The controller page of the site wizard without its widgets: the model of each of the ten
// controllers, the modules placed on each bus, and the four bus trees of the controller shown,
// with the rules of the palette (drop, move between buses, recycle bin, in-place edit, sort).
//
// The trees are kept here as node lists that the page's tree widgets mirror, because the free
// addresses of a bus are read from its tree, not from its list: during a move the old nodes stay
// in the source tree until every selected module was placed, and they answer with their module's
// current address.
class SiteWizardModules {
public:
    static constexpr int ControllerCount = 10;
    static constexpr int BusCount = 4;
    static constexpr int ReaderAddressCount = 8;
    static constexpr int VxmAddressCount = 16;
    // `ControllerModels` indexes: the items of the model combo.
    static constexpr int Model6150 = 0;
    static constexpr int Model6170 = 1;

    using ModuleList = std::vector<std::unique_ptr<TModule>>;

    // One top-level node of a bus tree: its module, its text and, for a reader-interface
    // module, the texts of its two reader nodes.
    struct Node {
        TModule* module = nullptr;
        QString text;
        QStringList children;
    };
    // A selected node: the index of its top-level node and -1, or the reader node 0 or 1 under it.
    struct NodeRef {
        int top = 0;
        int child = -1;
    };

    explicit SiteWizardModules(MessageSink& messages);

    // --- state

    qint32 ControllerModel(int controller) const { return controllerModels_[controller]; }
    // "6150" or "6170".
    static QString ModelText(qint32 modelIndex);
    // Buses of a model: 2 for "6150", 4 for "6170".
    static int BusesOfModel(qint32 modelIndex);
    const ModuleList& Modules(int controller, int bus) const {
        return busModules_[controller][bus];
    }

    // The controller shown (the selected tab) and its trees.
    int CurrentController() const { return controller_; }
    const std::vector<Node>& Nodes(int bus) const { return nodes_[bus]; }
    // Buses 3 and 4 exist only on a "6170".
    bool BusVisible(int bus) const;

    // --- operations of the page

    // Tab change: the controller's trees rebuilt from its lists, in the order of placing.
    void SelectController(int controller);
    // Model combo: the shown controller's model index.
    void SetControllerModel(qint32 modelIndex);

    // Lowest address 0 to 7 (reader-interface) or 0 to 15 (input/output) no top-level node of
    // the bus tree uses; -1 when the bus is full.
    int FreeReaderModuleAddress(int bus) const;
    int FreeVxmModuleAddress(int bus) const;

    // A module picture dropped on a bus tree. False when the bus is full (the message is shown)
    // or the model is not a module model.
    bool DropPicture(int bus, qint32 model);
    // Selected nodes of one bus tree dropped on a bus tree (possibly the same one). Each
    // selected module moves once; a module that does not fit stays where it is (its message is
    // shown). Answers how many modules moved.
    int MoveNodes(int sourceBus, std::vector<NodeRef> selection, int targetBus);
    // Selected nodes dropped on the recycle bin: each selected module is removed. Answers how
    // many.
    int BinNodes(int sourceBus, std::vector<NodeRef> selection);
    // In-place edit of a node's text. False when refused (the node keeps its text); a label the
    // site database would refuse is reported before it is kept.
    bool EditNode(int bus, NodeRef node, const QString& text);

    // Sort order of top-level nodes: input/output modules first, then by address.
    static int Compare(const TModule& a, const TModule& b);

private:
    static Node NodeOf(TModule* module);
    void AddNode(int bus, TModule* module) { nodes_[bus].push_back(NodeOf(module)); }
    void SortNodes(int bus);
    // Takes the module out of its bus list.
    std::unique_ptr<TModule> TakeModule(int bus, const TModule* module);
    // Places the module on the bus at a free address with its default labels; false (message
    // shown) when the bus is full.
    bool PlaceModule(int bus, TModule& module, const QString& readerPrefix);
    // The selection's distinct modules in tree order, each with the index of its top node.
    std::vector<int> SelectedTops(int bus, std::vector<NodeRef> selection) const;

    MessageSink& messages_;
    int controller_ = 0;
    std::array<qint32, ControllerCount> controllerModels_;
    std::array<std::array<ModuleList, BusCount>, ControllerCount> busModules_;
    std::array<std::vector<Node>, BusCount> nodes_;
};

} // namespace tess
