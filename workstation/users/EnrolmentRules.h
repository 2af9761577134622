#pragma once

#include "workstation/users/EnrolmentIdentifiers.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QRandomGenerator;

namespace tess {

// The number rules of the enrolment dialogs, without widgets. Results name the text the dialog
// shows (`lstTextes` 85 to 89) or none.
class EnrolmentRules {
public:
    static constexpr int MinLength = 4;
    static constexpr int MaxLength = 16;
    static constexpr int DefaultLength = 13;
    static constexpr int IdentifierCapacity = 20000;
    static constexpr int MaxBatchCount = 9999;

    // The texts of the refusals.
    static constexpr int TextExists = 85;
    static constexpr int TextNoFreeNumber = 86;
    static constexpr int TextBatchIncomplete = 87;
    static constexpr int TextCapacity = 88;
    static constexpr int TextBadLength = 89;
    static constexpr int NoText = 0;

    // What a number read by an enroller becomes, by the bulk dialog's mode.
    enum class Mode { Enroller, Typed, Random, Batch };
    enum class EnrollerNumberUse { AddIdentifier, FillNumberField, FillFirstNumber, Drop };
    static EnrollerNumberUse UseOfEnrollerNumber(Mode mode);

    // `AddIdentifier`: 4 to 16 characters (else 89), not already known or pending with that
    // type (else 85); added to the pending entries when NoText comes back.
    static int AddIdentifier(EnrolmentIdentifiers& identifiers, const QString& number, qint32 type);

    // The typed number with "Régler la longueur": unticked, as typed; ticked at `length`, "0"
    // put in front up to it, and refused (empty) when longer, never shortened.
    static std::optional<QString> FitTypedNumber(const QString& typed, bool lengthTicked,
                                                 int length);

    // The integer value of a field's text, 0 when it is not a number.
    static int FieldValue(const QString& text);

    // A random number of `length` digits (each 0 to 9, a leading zero allowed) not known nor
    // pending with `type`, in at most 10^length draws; none when every draw met one (86).
    // `length` 0 draws nothing. The generator is the program's self-seeded one, or a seeded
    // one in tests.
    static std::optional<QString> DrawRandomNumber(const EnrolmentIdentifiers& identifiers,
                                                   int length, qint32 type,
                                                   QRandomGenerator& generator);

    // A batch of `count` consecutive numbers from `first` (its typed width kept with leading
    // zeros), each added to the pending entries unless known or pending (skipped); a number past
    // 16 digits ends the batch. With the length ticked, `first` must have exactly that width.
    struct BatchResult {
        int added = 0;
        // 89 (nothing added), 87 (some skipped, or stopped at 16 digits), or none.
        int text = NoText;
    };
    static BatchResult AddBatch(EnrolmentIdentifiers& identifiers, const QString& first, int count,
                                bool lengthTicked, int length, qint32 type);

    // Room for the pending entries beside the active identifiers of the site (else 88).
    static bool HasCapacity(int activeCount, int pendingCount);

    // The sector mask of new identifiers: `unlisted` (the bits the list does not show), then the
    // bit of each listed sector (id 1 to 32) set when ticked and cleared when not; none for an
    // id outside 1 to 32. The dialogs pass all 32 bits for operator 1 and the operator's own
    // mask for any other, so that nobody creates identifiers in sectors he does not have.
    using SectorTick = QPair<qint32, bool>; // sector id, ticked
    static std::optional<quint32> SectorMask(const QList<SectorTick>& sectors,
                                             quint32 unlisted = 0xFFFFFFFFu);
};

} // namespace tess
