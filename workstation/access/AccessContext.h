#pragma once

#include <functional>

namespace tess {

class MessageSink;
class TForm_Maj_Auto_Centrales;
class TdmApplication;
class TdmSite;

// What the windows of the equipment and access rules reach besides their session: the site
// module, the application module (rights), where messages go, and the live update. The live
// update is made after the windows are registered, so it is asked for at each use; it may be
// null (no live update then).
struct AccessContext {
    TdmSite* site = nullptr;
    TdmApplication* application = nullptr;
    MessageSink* messages = nullptr;
    std::function<TForm_Maj_Auto_Centrales*()> liveUpdate;

    TForm_Maj_Auto_Centrales* LiveUpdate() const { return liveUpdate ? liveUpdate() : nullptr; }
};

} // namespace tess
