#pragma once

#include "workstation/events/HistoryFilterWizardServices.h"
#include "workstation/events/HistoryQuery.h"

#include <QSqlDatabase>
#include <functional>

class QDialog;
class QWidget;

namespace tess {

class MessageSink;
class TdmApplication;
class TdmSite;

// What the event history window reads and opens: the site connection (`dmSite.ConnexionSite`),
// the operator's stored sector mask (application database), the number of an identifier, the
// filter wizard's own services, the centralisation control window, the message boxes and the
// language offset of the texts. Tests give their own.
struct HistoryWindowServices {
    std::function<QSqlDatabase()> site;
    std::function<qint32(qint32 operatorId)> operatorSectors;
    HistoryQuery::IdentifierNumber identifierNumber;
    HistoryFilterWizardServices wizard;
    // The centralisation control window with command byte 0; may return null.
    std::function<QDialog*(QWidget* owner)> centralisationWindow;
    MessageSink* messages = nullptr;
    qint32 languageOffset = 0;

    static HistoryWindowServices Of(TdmApplication& application, TdmSite& site,
                                    MessageSink& messages);
};

} // namespace tess
