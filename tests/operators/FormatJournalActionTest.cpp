// The event text of a journal entry: the action's format with the entry's parameters.
#include "workstation/operators/FormatJournalAction.h"

#include <gtest/gtest.h>

using namespace tess;

TEST(FormatJournalActionTest, FillsThePlaceholdersOrKeepsTheFormat) {
    const struct {
        const char* format;
        const char* parameters;
        const char* expected;
    } cases[] = {
        {"Ouverture du site.", "", "Ouverture du site."},
        {"Accès %s.", "", "Accès  ."}, // no parameter: one blank
        {"Accès %s.", "Porte 2", "Accès Porte 2."},
        {"%s et %s", "a;b", "a et b"},
        {"%s et %s", "a", "%s et %s"}, // too few: the raw format
        {"%s", "a;b;c", "a"},          // extras are ignored
        {"%s;%s", ";", ";"},           // two empty texts
        {"Code %d", "5", "Code %d"},   // another type: the raw format
        {"100 %% %s", "x", "100 % x"},
        {"%1:s %0:s", "a;b", "b a"},
        {"[%-4s][%4s][%.2s]", "ab;cd;efgh", "[ab  ][  cd][ef]"},
        {"fin %", "x", "fin %"},
        {"", "x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatJournalAction(QString::fromUtf8(c.format), QString::fromUtf8(c.parameters)),
                  QString::fromUtf8(c.expected))
            << c.format << " / " << c.parameters;
}
