#pragma once

#include "workstation/access/EquipmentNodeTag.h"

#include <QList>
#include <QString>

namespace tess {

class TdmSite;

// The changes the equipment window makes to the site's equipment, and what its two choice
// dialogs offer. Nothing here shows a message or is sent to the controllers: the window reports
// the results, and the rows reach the controllers with the next parameter transfer.
class EquipmentChanges {
public:
    // The models of the add-module dialog, by index of its list.
    static constexpr int ModelQrn4330 = 0;
    static constexpr int ModelQrn4350 = 1;
    static constexpr int ModelVxm4390 = 2;

    // The controller numbers 1 to 10 not in use, ascending; false when they cannot be read.
    static bool FreeControllerNumbers(TdmSite& site, QList<qint32>& free);
    // The module addresses of bus `bus` of controller `controller` still free for model
    // `modelIndex`: 0 to 15 without the output modules' for the output module, 0 to 7 without
    // the reader modules' for the two reader modules (the two families have separate address
    // ranges). False, with nothing free, when the bus cannot be read.
    static bool FreeModuleAddresses(TdmSite& site, qint32 controller, qint32 bus, int modelIndex,
                                    QList<qint32>& free);

    // A new `CENTRALES` row: 0, or the database's code.
    static int AddController(TdmSite& site, qint32 number, const QString& model);

    // Refused: the database shows equipment of the controller, or cannot tell.
    enum class ControllerDeletion { Deleted, Refused, Failed };
    // Deletes the controller's row when the database shows neither reader nor output module of
    // it (a bus the tree could not read still counts), then clears its identification and its
    // letter of `CENT_TCP_IP`.
    static ControllerDeletion DeleteController(TdmSite& site, qint32 number);

    // A module of model `modelIndex` at `address` of the bus: the two reader rows "Lecteur n" of
    // a reader module (`REF` 1 or 2), or an output module with its eight outputs (`REF` '2').
    // False when the last step failed; what was created before it stays.
    static bool AddModule(TdmSite& site, qint32 controller, qint32 bus, int modelIndex,
                          qint32 address);

    // The two reader rows of the reader module of `tag`; false when the first one could not be
    // deleted (the second is deleted regardless).
    static bool DeleteReaderModule(TdmSite& site, const EquipmentNodeTag& tag);
    // The output module row of `tag`, then its outputs; the number of the steps that failed.
    static int DeleteOutputModule(TdmSite& site, const EquipmentNodeTag& tag);

    // Copies the two readers of the reader module of `source` to the module at `address` of bus
    // `bus` of controller `controller`, labelled "Lecteur n"; a missing source reader gives no
    // row, a number in use is refused by the table. False when a copy was refused (the other
    // is still made).
    static bool CloneReaderModule(TdmSite& site, const EquipmentNodeTag& source, qint32 controller,
                                  qint32 bus, qint32 address);

    // "Lecteur" + " " + n.
    static QString ReaderLabel(qint32 number);
};

} // namespace tess
