/*
 * Builds the message form without showing it and checks its two lists, by size, by sample texts
 * and entry by entry, against the message table.
 */
#include "workstation/core/TfrmMessages.h"
#include "common/texts/MessageTable.h"

#include <gtest/gtest.h>

using tess::TfrmMessages;

TEST(TfrmMessages, ListsHoldTheMessageTableAtItsIndexesAndStayHidden) {
    TfrmMessages form;
    EXPECT_EQ(form.objectName(), "frmMessages");
    EXPECT_EQ(form.windowTitle(), "Messages Tessaline");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.lstTextes->count(), 316);
    EXPECT_EQ(form.lstInfos->count(), 90);
    EXPECT_EQ(form.Textes(172), "Recommencez, centrales non accessibles");
    EXPECT_EQ(form.Textes(176), QString::fromUtf8("Tessaline est déjà en cours d'exécution."));
    EXPECT_EQ(form.Infos(7), QString::fromUtf8("Une erreur est survenue dans l'application :\n"));
    EXPECT_EQ(form.Infos(8), "Une erreur inconnue est apparue.");
    // The form and the table read before any window exists are one set.
    for (int i = 0; i < 316; ++i)
        ASSERT_EQ(form.Textes(i), tess::MessageTable::Textes(i)) << i;
    // With 316 entries the last index is 315, so 316 is just past the end; it and -1 give an empty
    // text.
    EXPECT_EQ(form.Textes(316), QString());
    EXPECT_EQ(form.Infos(-1), QString());
}
