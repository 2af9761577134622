#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QSqlDatabase>

#include <functional>

namespace tess {

class MessageSink;
class TdmApplication;
class TdmSite;

// What the history filter wizard reads and writes through: the site connection
// (`dmSite.IBDatabase1`) for the saved filters and the site's lists, the application
// connection (`cnxApplication`) for the event catalogue and its language, the session
// operator whose sectors the lists respect, and the message boxes. Tests give their own.
struct HistoryFilterWizardServices {
    std::function<QSqlDatabase()> site;
    std::function<QSqlDatabase()> application;
    std::function<SiteOperator()> sessionOperator;
    // The catalogue's Spanish names (language code "ESP").
    bool spanish = false;
    MessageSink* messages = nullptr;

    // The workstation's modules; the operator is read from the current session at each list.
    static HistoryFilterWizardServices Of(TdmApplication& application, TdmSite& site,
                                          MessageSink& messages);
};

} // namespace tess
