// The equipment window's rules without a screen or a database: the node tag's packing and
// numbers, and which actions each selection offers.
#include "common/PictureHelpers.h"
#include "workstation/access/EquipmentActions.h"
#include "workstation/access/EquipmentNodeTag.h"

#include <array>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

TEST(EquipmentNodeTag, PacksItsFieldsIntoTheirBitsAndGivesTheModuleNumbers) {
    EquipmentNodeTag tag;
    tag.controller = 2;
    tag.bus = 3;
    tag.address = 5;
    tag.slot = 2;
    tag.model = EquipmentModel::ReaderModule4350;
    const quint32 packed = tag.Pack();
    EXPECT_EQ(packed, 2u | (3u << 4) | (5u << 8) | (2u << 12) | (4350u << 16));
    EXPECT_EQ(EquipmentNodeTag::Unpack(packed), tag);
    // Controller 2, bus 3, address 5: readers 106 and 107, module id 101.
    EXPECT_EQ(tag.FirstReader(), 106);
    EXPECT_EQ(tag.ReaderNumber(), 107);
    EXPECT_EQ(tag.VxmId(), 101);
    tag.slot = 1;
    EXPECT_EQ(tag.ReaderNumber(), 106);

    // The widest values stay in their bits.
    EquipmentNodeTag wide{10, 4, 15, 0, EquipmentModel::OutputModule4390};
    EXPECT_EQ(EquipmentNodeTag::Unpack(wide.Pack()), wide);
    EXPECT_TRUE(wide.IsOutputModule());
    EXPECT_FALSE(wide.IsReaderModule());
    EXPECT_FALSE(wide.IsControllerModel());
    EXPECT_TRUE((EquipmentNodeTag{1, 0, 0, 0, EquipmentModel::Controller6170}.IsControllerModel()));
}

// One row of the table: the selection, what it must give. `S` shown, `H` hidden, `U` kept as
// it was (checked from both starting states).
struct ActionCase {
    const char* name;
    int level;
    qint32 model;
    int controllers;
    int outputModules;
    bool hasModules;
    // popup Centrales, popup Modules, controller Ajouter, Ouvrir+Outils, controller Supprimer,
    // module Ajouter, clone, module Supprimer, reader Ouvrir, Sorties 4390, "&Modules",
    // "&Ascenseurs".
    const char* expected;
};

const ActionCase ActionCases[] = {
    {"nothing, empty site", -1, 0, 0, 0, false, "SHSHHUUUUUHH"},
    {"nothing, ten controllers", -1, 0, 10, 3, false, "SHHHHUUUUUSS"},
    {"controller without modules", 0, 6150, 2, 0, false, "SHSSSHHHUUSH"},
    {"controller with modules", 0, 6170, 2, 1, true, "SHSSHHHHUUSS"},
    {"tenth controller", 0, 6170, 10, 0, false, "SHHSSHHHUUSH"},
    {"bus", 1, 6150, 1, 0, false, "HSUUHSHHHHSH"},
    {"reader module", 2, 4330, 1, 0, true, "HSUUHSSSHHSH"},
    {"two-door reader module", 2, 4350, 1, 1, true, "HSUUHSSSHHSS"},
    {"output module", 2, 4390, 1, 1, true, "HSUUHSHSHSSS"},
    {"reader", 3, 4350, 1, 0, true, "HSUUHHHSSHSH"},
};

std::array<bool*, 12> Fields(EquipmentActionState& s) {
    return {&s.popupControllers, &s.popupModules, &s.controllerAdd,   &s.controllerOpen,
            &s.controllerDelete, &s.moduleAdd,    &s.moduleClone,     &s.moduleDelete,
            &s.readerOpen,       &s.outputs4390,  &s.modulesCategory, &s.liftsCategory};
}

TEST(EquipmentActions, EachSelectionOffersItsActionsAndKeepsTheOthers) {
    for (const ActionCase& c : ActionCases) {
        SCOPED_TRACE(c.name);
        EquipmentSelection selection;
        selection.level = c.level;
        selection.tag.controller = 1;
        selection.tag.bus = c.level >= 1 ? 1 : 0;
        selection.tag.model = c.model;
        selection.controllerCount = c.controllers;
        selection.outputModuleCount = c.outputModules;
        selection.hasModules = c.hasModules;
        for (const bool start : {false, true}) {
            EquipmentActionState current;
            for (bool* field : Fields(current))
                *field = start;
            EquipmentActionState result = UpdateActions(selection, current);
            const auto fields = Fields(result);
            for (int i = 0; i < 12; ++i) {
                const char want = c.expected[i];
                const bool expected = want == 'U' ? start : want == 'S';
                EXPECT_EQ(*fields[i], expected) << "field " << i << " from " << start;
            }
        }
    }
}

TEST(EquipmentPictures, EveryPictureOfTheTreesExists) {
    // The equipment window's two lists and the site wizard's trees.
    const char* const names16[] = {
        "Centrales_16x16",   "TreeNode_16x16",       "QRN_16x16",       "Lecteur_16x16",
        "Ajouter_16x16",     "Ouvrir_16x16",         "Supprimer_16x16", "Groupes_sorties_16x16",
        "VXM_Sorties_16x16", "Groupes_Sorties_16x16"};
    const char* const names24[] = {
        "Centrales_24x24",       "Modules_24x24",     "Ascenseurs_24x24",
        "Ajouter_24x24",         "Ouvrir_24x24",      "Supprimer_24x24",
        "Groupes_sorties_24x24", "VXM_Sorties_24x24", "Groupes_Ascenseurs_24x24"};
    QList<QPixmap> pictures;
    for (const char* name : names16)
        EXPECT_TRUE(AddResourceBitmapToImageList(name, 16, 16, pictures)) << name;
    for (const char* name : names24)
        EXPECT_TRUE(AddResourceBitmapToImageList(name, 24, 24, pictures)) << name;
}

} // namespace
} // namespace tess::test
