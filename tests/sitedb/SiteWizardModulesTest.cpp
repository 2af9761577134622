/*
 * Checks how reader and VXM modules are placed on the buses of a controller, without opening a
 * window. A dropped picture becomes a module with the lowest free address of its kind on that bus;
 * binning, moving and editing then name it by a pair of node index and reader index, where -1
 * means the module itself. The tests compare two views: the node tree, sorted after a drop, and
 * the module list, kept in the order placed. Drops, moves and edits act on the selected
 * controller, and refusals are read back from the recording sink.
 */
#include "workstation/sitedb/SiteWizardModules.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// The helpers turn modules into short texts such as "R3" or "V0", so that one comparison covers
// kind, address and order together.
class SiteWizardModulesTest : public ::testing::Test {
protected:
    // Addresses of the bus's top-level nodes, in tree order, with their kind ("R" or "V").
    QStringList Tree(int bus) const {
        // The parentheses around the choice of letter are needed, since + binds tighter than ?:
        // and would otherwise join the address to "V" alone.
        QStringList nodes;
        for (const auto& node : modules_.Nodes(bus))
            nodes << (node.module->IsReaderModule() ? "R" : "V") +
                         QString::number(node.module->Address);
        return nodes;
    }
    // Reads the module list of any controller, whereas Tree sees only the selected one. The list
    // keeps the order placed, so it can differ from the tree for the same bus.
    QStringList List(int controller, int bus) const {
        QStringList modules;
        for (const auto& module : modules_.Modules(controller, bus))
            modules << (module->IsReaderModule() ? "R" : "V") + QString::number(module->Address);
        return modules;
    }
    // Finds a node by kind and address, because the sort after a drop shifts positions. An address
    // alone is not enough: R0 and V0 can share a bus. Returns -1 if there is no such module.
    int IndexOf(int bus, bool reader, int address) const {
        const auto& nodes = modules_.Nodes(bus);
        for (int i = 0; i < int(nodes.size()); ++i)
            if (nodes[i].module->IsReaderModule() == reader && nodes[i].module->Address == address)
                return i;
        return -1;
    }

    // Must stay declared before `modules_`, which receives it on construction; members are
    // initialised in the order of declaration.
    RecordingMessageSink sink_;
    SiteWizardModules modules_{sink_};
};

} // namespace

TEST_F(SiteWizardModulesTest, ABusTakesEightReaderModulesAndSixteenVxmModulesApart) {
    // Alternating the two reader models shows that they share one range of eight addresses, 0 to
    // 7.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(modules_.DropPicture(0, i % 2 ? TModule::Reader4350 : TModule::Reader4330));
    EXPECT_FALSE(modules_.DropPicture(0, TModule::Reader4330));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(145)});
    sink_.Clear();
    // Sixteen still fit beside the eight reader modules, as each kind has its own count and its
    // own addresses.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(modules_.DropPicture(0, TModule::Vxm4390));
    EXPECT_FALSE(modules_.DropPicture(0, TModule::Vxm4390));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(146)});
    // -1 reports that no address of that kind is left.
    EXPECT_EQ(modules_.FreeReaderModuleAddress(0), -1);
    EXPECT_EQ(modules_.FreeVxmModuleAddress(0), -1);
    // Sorted: input/output modules 0 to 15 first, then the reader modules 0 to 7.
    QStringList expected;
    for (int a = 0; a < 16; ++a)
        expected << "V" + QString::number(a);
    for (int a = 0; a < 8; ++a)
        expected << "R" + QString::number(a);
    EXPECT_EQ(Tree(0), expected);
    // The neighbouring bus is untouched; an unknown picture places nothing.
    EXPECT_EQ(modules_.FreeReaderModuleAddress(1), 0);
    // Refused because the picture number is unknown, not for lack of room: the bus is empty before
    // and after.
    EXPECT_FALSE(modules_.DropPicture(1, 1234));
    EXPECT_TRUE(modules_.Nodes(1).empty());
}

TEST_F(SiteWizardModulesTest, ABinnedAddressIsTheNextOneGivenAndTheSortPutsVxmFirst) {
    // Gives the addresses 0 to 4 on the second bus; buses are counted from 0 in these calls.
    for (int i = 0; i < 5; ++i)
        modules_.DropPicture(1, TModule::Reader4330);
    EXPECT_EQ(modules_.BinNodes(1, {{IndexOf(1, true, 2), -1}}), 1);
    // The remaining modules keep their addresses, so binning leaves a gap at 2 instead of closing
    // up.
    EXPECT_EQ(List(0, 1), (QStringList{"R0", "R1", "R3", "R4"}));
    modules_.DropPicture(1, TModule::Reader4350);
    // The new module is last in the list although its address 2 fills the gap, since the list
    // follows the order of placement.
    EXPECT_EQ(modules_.Modules(0, 1).back()->Address, 2);

    modules_.DropPicture(2, TModule::Reader4330);
    modules_.DropPicture(2, TModule::Vxm4390);
    modules_.DropPicture(2, TModule::Vxm4390);
    // The bus holds V0, V1 and R0 here. Removing V0 leaves V1, and the next reader module becomes
    // R1, as address 0 is still taken among the readers.
    modules_.BinNodes(2, {{IndexOf(2, false, 0), -1}});
    modules_.DropPicture(2, TModule::Reader4330);
    EXPECT_EQ(Tree(2), (QStringList{"V1", "R0", "R1"}));
    EXPECT_EQ(modules_.Nodes(2)[0].text, "VXM 4390 n° : 1");
    EXPECT_EQ(modules_.Nodes(2)[1].text, "QRN 4330 n° : 0");
    EXPECT_EQ(modules_.Nodes(2)[2].text, "QRN 4330 n° : 1");
}

TEST_F(SiteWizardModulesTest, ReaderLabelsFollowTheReaderNumberOnDropAndOnMove) {
    // Reader numbers follow from controller * 64 + bus * 16 + address * 2, all counted from 0.
    // Controller 1, bus 0, address 0 gives 64 and 65; after the move to bus 1 it is 64 + 16 = 80
    // and 81.
    modules_.SelectController(1);
    modules_.DropPicture(0, TModule::Reader4350);
    // This reference is read again after the move, which works because MoveNodes hands over the
    // same object instead of a copy; the comparison of addresses below checks that.
    const TModule& module = *modules_.Modules(1, 0).front();
    EXPECT_EQ(module.FirstLabel, "Lecteur 64");
    EXPECT_EQ(module.SecondLabel, "Lecteur 65");
    EXPECT_EQ(modules_.Nodes(0)[0].children, (QStringList{"Lecteur 64", "Lecteur 65"}));
    // Selecting the module and one of its readers moves it once.
    EXPECT_EQ(modules_.MoveNodes(0, {{0, 1}, {0, -1}}, 1), 1);
    EXPECT_TRUE(modules_.Nodes(0).empty());
    ASSERT_EQ(modules_.Modules(1, 1).size(), 1u);
    EXPECT_EQ(&module, modules_.Modules(1, 1).front().get());
    EXPECT_EQ(module.Address, 0);
    // A move writes the label without the blank that a drop puts before the number.
    EXPECT_EQ(module.FirstLabel, "Lecteur80");
    EXPECT_EQ(module.SecondLabel, "Lecteur81");
    // A reader module at address 3 on bus 2 of controller 1 has readers 22 and 23.
    modules_.SelectController(0);
    // The fourth module gets address 3, hence 0 * 64 + 1 * 16 + 3 * 2 = 22.
    for (int i = 0; i < 4; ++i)
        modules_.DropPicture(1, TModule::Reader4330);
    EXPECT_EQ(modules_.Modules(0, 1).back()->FirstLabel, "Lecteur 22");
    EXPECT_EQ(modules_.Modules(0, 1).back()->SecondLabel, "Lecteur 23");
}

TEST_F(SiteWizardModulesTest, MovesFillTheLowestFreeAddressesAndAFullBusKeepsTheModule) {
    modules_.DropPicture(0, TModule::Reader4330); // 0
    modules_.DropPicture(0, TModule::Reader4330); // 1
    // Dropped on its own bus, a module counts its old node and takes the lowest other address.
    EXPECT_EQ(modules_.MoveNodes(0, {{IndexOf(0, true, 0), -1}}, 0), 1);
    // R0 moved while its old node still held 0 and its neighbour held 1, so it became R2.
    EXPECT_EQ(Tree(0), (QStringList{"R1", "R2"}));
    EXPECT_EQ(List(0, 0), (QStringList{"R1", "R2"}));

    // Several modules fill the target's lowest free addresses in tree order.
    modules_.DropPicture(3, TModule::Reader4330); // bus 4 holds 0
    // The pair {1, 0} names a reader, yet its whole module moves. Address 0 is taken on the
    // target, so the two modules receive 1 and 2.
    EXPECT_EQ(modules_.MoveNodes(0, {{0, -1}, {1, 0}}, 3), 2);
    EXPECT_EQ(Tree(3), (QStringList{"R0", "R1", "R2"}));
    EXPECT_TRUE(modules_.Nodes(0).empty());

    // A full target: the message once for each module that does not fit; they stay.
    for (int i = 0; i < 16; ++i)
        modules_.DropPicture(2, TModule::Vxm4390);
    modules_.DropPicture(1, TModule::Vxm4390);
    modules_.DropPicture(1, TModule::Vxm4390);
    sink_.Clear();
    // Returns the number of modules moved, here none, and both keep their place in the tree and in
    // the list.
    EXPECT_EQ(modules_.MoveNodes(1, {{0, -1}, {1, -1}}, 2), 0);
    EXPECT_EQ(sink_.Texts(), (QStringList{MessageTable::Textes(146), MessageTable::Textes(146)}));
    EXPECT_EQ(Tree(1), (QStringList{"V0", "V1"}));
    EXPECT_EQ(List(0, 1), (QStringList{"V0", "V1"}));
}

TEST_F(SiteWizardModulesTest, TabsKeepEachControllerAndShowModulesInTheOrderPlaced) {
    modules_.DropPicture(0, TModule::Reader4330);
    modules_.DropPicture(0, TModule::Vxm4390);
    EXPECT_EQ(Tree(0), (QStringList{"V0", "R0"})); // sorted after the drop
    // Applies to the selected controller 0 only; the model is kept for each controller, as the
    // switch to controller 4 and back shows.
    modules_.SetControllerModel(SiteWizardModules::Model6150);
    EXPECT_FALSE(modules_.BusVisible(2));
    EXPECT_FALSE(modules_.BusVisible(3));
    modules_.SelectController(4);
    EXPECT_TRUE(modules_.Nodes(0).empty());
    EXPECT_TRUE(modules_.BusVisible(3)); // every controller starts as a "6170"
    modules_.SelectController(0);
    EXPECT_EQ(Tree(0), (QStringList{"R0", "V0"})); // rebuilt in the order placed, not sorted
    EXPECT_EQ(modules_.ControllerModel(0), SiteWizardModules::Model6150);
    EXPECT_EQ(SiteWizardModules::ModelText(modules_.ControllerModel(0)), "6150");
}

TEST_F(SiteWizardModulesTest,
       InPlaceEditsChangeTheLabelsTheSaveWritesUnlessTheDatabaseWouldRefuse) {
    modules_.DropPicture(0, TModule::Reader4330);
    modules_.DropPicture(0, TModule::Vxm4390);
    // Looked up after both drops, because the sort has put the VXM module in front and moved this
    // one to index 1.
    const int reader = IndexOf(0, true, 0);
    const TModule& module = *modules_.Nodes(0)[reader].module;
    EXPECT_TRUE(modules_.EditNode(0, {reader, 1}, "Sortie parking"));
    EXPECT_EQ(module.SecondLabel, "Sortie parking");
    EXPECT_EQ(modules_.Nodes(0)[reader].children[1], "Sortie parking");
    // Index -1 edits the module's own node. For a reader module the text goes into FirstLabel,
    // while the child node keeps its old text.
    EXPECT_TRUE(modules_.EditNode(0, {reader, -1}, "Entree"));
    EXPECT_EQ(module.FirstLabel, "Entree");
    EXPECT_EQ(modules_.Nodes(0)[reader].children[0], "Lecteur 0"); // until the next rebuild

    // An empty text is refused silently, an accented letter with message 8, and 17 letters with
    // the length message from the other table.
    const struct {
        QString text;
        int message; // lstTextes index, lstInfos 1 as -1, 0 none
    } refused[] = {{"", 0}, {"Entrée", 8}, {"ABCDEFGHIJKLMNOPQ", -1}};
    for (const auto& c : refused) {
        sink_.Clear();
        EXPECT_FALSE(modules_.EditNode(0, {reader, 0}, c.text)) << c.text.toStdString();
        // "Entree" from the edit above must survive each refusal, so nothing is written before the
        // text has been checked.
        EXPECT_EQ(module.FirstLabel, "Entree");
        const QStringList expected =
            c.message == 0 ? QStringList()
                           : QStringList{c.message > 0 ? MessageTable::Textes(c.message)
                                                       : MessageTable::Infos(1)};
        EXPECT_EQ(sink_.Texts(), expected) << c.text.toStdString();
    }
    // An input/output module's node text is only shown: any text but an empty one.
    const int vxm = IndexOf(0, false, 0);
    // The same "é" that a reader label refuses is accepted here.
    EXPECT_TRUE(modules_.EditNode(0, {vxm, -1}, "Relais hall é"));
    EXPECT_EQ(modules_.Nodes(0)[vxm].module->FirstLabel, "Relais hall é");
}
