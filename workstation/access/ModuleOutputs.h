#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace tess {

// One output of an output module as the outputs window shows and writes it: its number, label,
// time delay as text (blank for NULL) and automation schedule (`HRA_ID`; NULL kept as NULL).
struct ModuleOutput {
    qint32 number = 0;
    QString label;
    QString delay;
    QVariant schedule;

    // The same values as `stored` (the delay compared as text, the schedule by id).
    bool SameValues(const ModuleOutput& stored) const;
};

// The outputs of the output modules (`T_SORTIES_VXM` rows of kind '2') without a screen: where
// an output number is connected, the checks of its cells, and the read and write of the rows.
class ModuleOutputs {
public:
    // The position of output `n` (= 8 x module id + output, module id = 64 (c - 1) + 16 (b - 1) +
    // a).
    static qint32 Controller(qint32 n) { return (n - 1) / 512 + 1; }
    static qint32 Bus(qint32 n) { return ((n - 1) % 512) / 128 + 1; }
    static qint32 Address(qint32 n) { return ((n - 1) % 128) / 8; }
    static qint32 Output(qint32 n) { return (n - 1) % 8 + 1; }

    static constexpr int LabelLength = 16;
    static constexpr int LongestDelay = 240;
    // A label: 1 to 16 characters, 7-bit ASCII only.
    static bool ValidLabel(const QString& text);
    // A delay: a decimal number from 0 to 240.
    static bool ValidDelay(const QString& text);

    // Every output of kind '2' by number; false when the rows could not be read.
    static bool Read(QSqlDatabase& db, QList<ModuleOutput>& outputs);
    // Writes label, delay (a number, 0 when blank) and schedule of each of `outputs` whose values
    // differ from its stored row, matched by number (an output no longer stored is skipped), in
    // one transaction: false, and nothing written, when a row is refused or the rows cannot be
    // read. `written` gets the number of rows written.
    static bool Write(QSqlDatabase& db, const QList<ModuleOutput>& outputs, int& written);
};

} // namespace tess
