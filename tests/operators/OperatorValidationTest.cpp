// The rules an operator must keep to be saved, in their order, as one table.
#include "workstation/operators/OperatorValidation.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

class OperatorValidationTest : public test::ApplicationDatabaseTest {
protected:
    // The rule's text, or the empty text when the operator is accepted.
    QString Refusal(const OperatorIdentity& identity) {
        // ValidateOperator throws at the first broken rule, so a case that breaks several yields
        // only the text of the earliest one.
        try {
            OperatorValidation(*app_).ValidateOperator(identity);
            return QString();
        } catch (const TessalineError& e) {
            return e.Message();
        }
    }
};

TEST_F(OperatorValidationTest, TheRulesInTheirOrder) {
    Connect();
    // Read after Connect, which sets the language that the table lookups follow. The expected
    // texts come from the same table, so the cases check which rule answers and not its wording.
    const QString noName = MessageTable::Infos(67);
    const QString taken = MessageTable::Textes(48);
    const QString noCode = MessageTable::Infos(68);
    const QString noLabel = MessageTable::Infos(69);
    const QString badPassword = MessageTable::Textes(50);
    const QString mismatch = MessageTable::Infos(70);
    const QString tooLong = MessageTable::Infos(71);
    // Already longer by itself than the 200 characters that OperatorPasswordTest allows for a
    // stored form.
    const QString longPassword(300, QLatin1Char('p'));

    // An identity lists id, name, whether the name was changed, code, label, password and
    // confirmation. The flag governs only the search for a taken name: "DUPONT" for operator 8 is
    // refused with true and accepted with false, while an empty name is refused either way. An
    // operator's own row doesn't count as taken. Cases that break two rules fix the order: an
    // empty password with confirmation "x" gives the password text, not the mismatch. Operator 1
    // may go without a password only while he is alone.
    const struct {
        const char* what;
        bool administratorAlone; // else "Dupont" (7) and "Hélène" (6) exist beside him
        OperatorIdentity identity;
        QString refusal;
    } cases[] = {
        {"empty name", false, {8, "", true, "1", "L", "pw", "pw"}, noName},
        {"empty name before an empty code", false, {8, "", false, "", "", "", ""}, noName},
        {"another's name in capitals", false, {8, "DUPONT", true, "1", "L", "pw", "pw"}, taken},
        {"another's accented name recased",
         false,
         {8, QString::fromUtf8("HÉLÈNE"), true, "1", "L", "pw", "pw"},
         taken},
        {"another's name left as set", false, {8, "DUPONT", false, "1", "L", "pw", "pw"}, ""},
        {"own name retyped", false, {7, "Dupont", true, "1", "L", "pw", "pw"}, ""},
        {"own name recased", false, {7, "DUPONT", true, "1", "L", "pw", "pw"}, ""},
        {"a new operator taking a name", false, {9, "dupont", true, "1", "L", "pw", "pw"}, taken},
        {"empty code", false, {8, "Martin", true, "", "L", "pw", "pw"}, noCode},
        {"empty label", false, {8, "Martin", true, "1", "", "pw", "pw"}, noLabel},
        {"administrator alone, no password", true, {1, "Admin", false, "1", "L", "", ""}, ""},
        {"administrator with another, no password",
         false,
         {1, "Admin", false, "1", "L", "", ""},
         badPassword},
        {"another operator, no password, before the confirmation",
         false,
         {8, "Martin", true, "1", "L", "", "x"},
         badPassword},
        {"administrator alone, a mismatch",
         true,
         {1, "Admin", false, "1", "L", "ab", "ac"},
         mismatch},
        {"administrator alone, too long",
         true,
         {1, "Admin", false, "1", "L", longPassword, longPassword},
         tooLong},
        {"a mismatch", false, {8, "Martin", true, "1", "L", "ab", "ac"}, mismatch},
        {"too long", false, {8, "Martin", true, "1", "L", longPassword, longPassword}, tooLong},
        {"valid", false, {8, "Martin", true, "1", "L", "pw", "pw"}, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from the administrator alone. Rows left by the case before would clash
        // with ids 6 and 7 below, and would make the "alone" cases untrue.
        Sql({"delete from T_OPERATEURS_OPR where OPR_ID <> 1"});
        if (!c.administratorAlone) {
            // Operators 8 and 9 of the cases are never stored, so the only names they can collide
            // with are these two and the administrator's.
            AddOperator(7, QStringLiteral("Dupont"), 3);
            AddOperator(6, QString::fromUtf8("Hélène"), 3);
        }
        // The texts are compared, so an accepted operator, which gives an empty text, and a
        // refusal by the wrong rule both fail, with the case named.
        EXPECT_EQ(Refusal(c.identity), c.refusal) << c.what;
    }
}

} // namespace
