/*
 * Keeps two records of the modules on the buses: the lists in busModules_, which own the modules
 * of every controller, and the trees in nodes_, whose nodes point to the modules of the controller
 * shown. Free addresses are read from the trees, so a module gets its address first and its new
 * node afterwards. Moves and removals must change both records, or a node would point to a freed
 * module. SelectController throws the trees away and rebuilds them from the lists, so only what
 * the lists hold survives a change of controller.
 */
#include "workstation/sitedb/SiteWizardModules.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/sitedb/SiteDatabaseFunctions.h"
#include "workstation/sitedb/SiteWizardValidation.h"

#include <algorithm>

namespace tess {

namespace {
constexpr int TextReaderBusFull = 145; // "Le nombre maximum d'interfaces lecteurs est atteint"
constexpr int TextVxmBusFull = 146;    // "Le nombre maximum de modules VXM est atteint"

// A drop from the palette names its readers "Lecteur 64"; a move names them "Lecteur64" (the
// wizard's own list text, without a blank). Both stay within the 16 characters of a label.
const QString DropReaderPrefix = QStringLiteral("Lecteur ");
const QString MoveReaderPrefix = QStringLiteral("Lecteur");
} // namespace

SiteWizardModules::SiteWizardModules(MessageSink& messages) : messages_(messages) {
    // The array has no initial values of its own; without this the models would be indeterminate.
    controllerModels_.fill(Model6170);
}

QString SiteWizardModules::ModelText(qint32 modelIndex) {
    return modelIndex == Model6150 ? QStringLiteral("6150") : QStringLiteral("6170");
}

int SiteWizardModules::BusesOfModel(qint32 modelIndex) {
    return modelIndex == Model6150 ? 2 : 4;
}

bool SiteWizardModules::BusVisible(int bus) const {
    // Buses count from 0: index 2, the third bus, shows on a 6170 (2 < 4) but not on a 6150 (2 < 2
    // fails).
    return bus < BusesOfModel(controllerModels_[controller_]);
}

void SiteWizardModules::SelectController(int controller) {
    if (controller < 0 || controller >= ControllerCount)
        return;
    controller_ = controller;
    for (int bus = 0; bus < BusCount; ++bus) {
        nodes_[bus].clear();
        for (const auto& module : busModules_[controller][bus])
            AddNode(bus, module.get());
    }
}

void SiteWizardModules::SetControllerModel(qint32 modelIndex) {
    // Only the index changes; modules already placed keep their bus and address.
    controllerModels_[controller_] = modelIndex;
}

// With reader modules at 0, 1 and 3 the answer is 2. Input/output modules are skipped because the
// two kinds are numbered separately, so both may hold address 2 on one bus. The range test keeps
// an address outside 0 to 7 from indexing past the array.
int SiteWizardModules::FreeReaderModuleAddress(int bus) const {
    std::array<bool, ReaderAddressCount> used{};
    for (const Node& node : nodes_[bus])
        if (node.module->IsReaderModule() && node.module->Address >= 0 &&
            node.module->Address < ReaderAddressCount)
            used[node.module->Address] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    return free == used.end() ? -1 : int(free - used.begin());
}

int SiteWizardModules::FreeVxmModuleAddress(int bus) const {
    std::array<bool, VxmAddressCount> used{};
    for (const Node& node : nodes_[bus])
        if (!node.module->IsReaderModule() && node.module->Address >= 0 &&
            node.module->Address < VxmAddressCount)
            used[node.module->Address] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    return free == used.end() ? -1 : int(free - used.begin());
}

// The texts are copies taken at this moment; a later change of a label must be written to the node
// as well.
SiteWizardModules::Node SiteWizardModules::NodeOf(TModule* module) {
    Node node{module, module->NodeText(), {}};
    if (module->IsReaderModule())
        node.children = QStringList{module->FirstLabel, module->SecondLabel};
    return node;
}

void SiteWizardModules::SortNodes(int bus) {
    std::stable_sort(nodes_[bus].begin(), nodes_[bus].end(), [](const Node& a, const Node& b) {
        return Compare(*a.module, *b.module) < 0;
    });
}

int SiteWizardModules::Compare(const TModule& a, const TModule& b) {
    if (a.IsReaderModule() != b.IsReaderModule())
        return a.IsReaderModule() ? 1 : -1;
    // Addresses given by PlaceModule lie between 0 and 15, so the subtraction cannot overflow.
    return a.Address - b.Address;
}

// Sets only the module's address and labels, and leaves the module untouched when the bus is full.
// Lists and trees are the caller's work, to be done after success.
bool SiteWizardModules::PlaceModule(int bus, TModule& module, const QString& readerPrefix) {
    if (module.IsReaderModule()) {
        const int address = FreeReaderModuleAddress(bus);
        if (address < 0) {
            messages_.Error(MessageTable::Textes(TextReaderBusFull));
            return false;
        }
        // Each reader module takes two consecutive reader numbers: a first number of 64 labels its
        // readers 64 and 65.
        const qint32 first = ComputeReaderNumber(controller_, bus, address);
        module.Address = address;
        module.FirstLabel = readerPrefix + QString::number(first);
        module.SecondLabel = readerPrefix + QString::number(first + 1);
        return true;
    }
    const int address = FreeVxmModuleAddress(bus);
    if (address < 0) {
        messages_.Error(MessageTable::Textes(TextVxmBusFull));
        return false;
    }
    module.Address = address;
    module.FirstLabel = TModule::VxmLabel(address);
    module.SecondLabel.clear();
    return true;
}

bool SiteWizardModules::DropPicture(int bus, qint32 model) {
    if (bus < 0 || bus >= BusCount || !TModule::IsKnownModel(model))
        return false;
    auto module = std::make_unique<TModule>();
    module->Model = model;
    const bool placed = PlaceModule(bus, *module, DropReaderPrefix);
    if (placed) {
        // The node takes the raw pointer before ownership moves to the list; the module itself
        // stays at the same place in memory, so the pointer remains valid. A module that was not
        // placed is freed on return.
        AddNode(bus, module.get());
        busModules_[controller_][bus].push_back(std::move(module));
    }
    SortNodes(bus);
    return placed;
}

// Ownership passes to the caller and the tree is not touched: the caller must also erase the node.
// Null means the bus list does not hold the module.
std::unique_ptr<TModule> SiteWizardModules::TakeModule(int bus, const TModule* module) {
    ModuleList& list = busModules_[controller_][bus];
    const auto it = std::find_if(list.begin(), list.end(),
                                 [module](const auto& owned) { return owned.get() == module; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<TModule> taken = std::move(*it);
    list.erase(it);
    return taken;
}

std::vector<int> SiteWizardModules::SelectedTops(int bus, std::vector<NodeRef> selection) const {
    // Tree order: a top-level node, then its reader nodes.
    std::sort(selection.begin(), selection.end(), [](const NodeRef& a, const NodeRef& b) {
        // Selecting reader 1 of node 2, node 0 and node 2 itself sorts to node 0, node 2, then its
        // reader, and gives the tops 0 and 2.
        return a.top != b.top ? a.top < b.top : a.child < b.child;
    });
    std::vector<int> tops;
    for (const NodeRef& ref : selection) {
        if (ref.top < 0 || ref.top >= int(nodes_[bus].size()))
            continue;
        // A reader node stands for its module; each module is taken once.
        if (std::find(tops.begin(), tops.end(), ref.top) == tops.end())
            tops.push_back(ref.top);
    }
    return tops;
}

// Each placement sees the addresses already changed by the ones before it. Take reader modules A
// at 0 and B at 1, both dropped on their own bus: A finds 0 and 1 used and takes 2; B then finds 1
// and 2 used and takes 0.
int SiteWizardModules::MoveNodes(int sourceBus, std::vector<NodeRef> selection, int targetBus) {
    if (sourceBus < 0 || sourceBus >= BusCount || targetBus < 0 || targetBus >= BusCount)
        return 0;
    const std::vector<int> tops = SelectedTops(sourceBus, std::move(selection));
    std::vector<int> moved;
    for (int top : tops) {
        TModule* module = nodes_[sourceBus][top].module;
        // The old node stays in the source tree until the end of the drop, so on its own bus a
        // module counts its old address as used and takes the lowest other free one.
        if (!PlaceModule(targetBus, *module, MoveReaderPrefix))
            continue;
        // Held here between the two lists, which are one and the same when the target is the
        // source bus.
        std::unique_ptr<TModule> owned = TakeModule(sourceBus, module);
        busModules_[controller_][targetBus].push_back(std::move(owned));
        AddNode(targetBus, module);
        moved.push_back(top);
    }
    // New nodes were appended, so the old indexes still hold; delete from the last.
    std::sort(moved.rbegin(), moved.rend());
    for (int top : moved)
        nodes_[sourceBus].erase(nodes_[sourceBus].begin() + top);
    // The source tree needs no sort, since erasing nodes keeps the order of the rest.
    SortNodes(targetBus);
    return int(moved.size());
}

int SiteWizardModules::BinNodes(int sourceBus, std::vector<NodeRef> selection) {
    if (sourceBus < 0 || sourceBus >= BusCount)
        return 0;
    std::vector<int> tops = SelectedTops(sourceBus, std::move(selection));
    // Highest index first, so that each erase leaves the indexes still to come valid: for 1 and 3,
    // erasing 1 first would shift node 3 to 2.
    std::sort(tops.rbegin(), tops.rend());
    for (int top : tops) {
        // The returned owner is dropped at once, so the node's pointer dangles until the next line
        // erases it.
        TakeModule(sourceBus, nodes_[sourceBus][top].module); // freed here
        nodes_[sourceBus].erase(nodes_[sourceBus].begin() + top);
    }
    return int(tops.size());
}

bool SiteWizardModules::EditNode(int bus, NodeRef ref, const QString& text) {
    if (bus < 0 || bus >= BusCount || ref.top < 0 || ref.top >= int(nodes_[bus].size()) ||
        text.isEmpty())
        return false;
    Node& node = nodes_[bus][ref.top];
    TModule& module = *node.module;
    // Reader labels are written to the site database at the save; refuse there and then what
    // it would refuse, rather than fail the save.
    if (module.IsReaderModule()) {
        const QString refusal = SiteWizardValidation::CheckLabel(text);
        if (!refusal.isEmpty()) {
            messages_.Error(refusal);
            return false;
        }
    }
    if (ref.child < 0) {
        module.FirstLabel = text;
        node.text = text;
        return true;
    }
    // Input/output modules have no reader nodes, and a reader module has just 0 and 1; any other
    // index would fall outside `children`.
    if (!module.IsReaderModule() || ref.child > 1)
        return false;
    (ref.child == 0 ? module.FirstLabel : module.SecondLabel) = text;
    // The module's label is what a rebuilt tree shows; this copy keeps the present tree in step
    // with it.
    node.children[ref.child] = text;
    return true;
}

} // namespace tess
