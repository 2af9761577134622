#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tess {

// The eight kinds of access-rule entities that the validation command window validates or
// excludes, by kind 6 (reader groups) to 13 (lift groups), the object class of their frames.
// What differs per kind is data: the statement that lists the entities the operator may see,
// the columns it reads, the validity update and the journal actions.
class ValidationKinds {
public:
    static constexpr int First = 6;
    static constexpr int Last = 13;

    struct Kind {
        int kind = 0;
        QString prefix; // of the columns: "GRL_", ..., none for sectors
        QString select; // the statement for operator 1
        // The sector filter for any other operator, each "?" the operator's mask: appended to
        // `select`, or for the groups of member readers the whole statement.
        QString filter;
        int filterMarks = 0;
        QString updateHead; // "UPDATE <table> SET <prefix>VALIDE = "
        QString keyHead;    // "WHERE <prefix>ID = " (as the kind writes it)
        int validateAction = 0;
        int excludeAction = 0;
        bool filterReplaces = false;

        QString NumberColumn() const { return prefix + QStringLiteral("ID"); }
        QString LabelColumn() const { return prefix + QStringLiteral("LIBELLE"); }
        QString ValidityColumn() const { return prefix + QStringLiteral("VALIDE"); }
    };

    static bool IsKind(int kind) { return kind >= First && kind <= Last; }
    // The kind's data; kind 6's for a number outside 6 to 13.
    static const Kind& Of(int kind);

    // The listing statement, joined without separators, with the bound masks: for an operator
    // other than operator 1 the filter follows (or replaces it), one mask value per mark.
    static QString Statement(int kind, bool filtered);
    static QVariantList StatementValues(int kind, bool filtered, qint32 sectorMask);
    // The validity update: its two lines joined by a line break, the letter and the number
    // bound.
    static QString Update(int kind);
};

} // namespace tess
