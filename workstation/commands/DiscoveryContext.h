#pragma once

#include "workstation/commands/DiscoverySettings.h"

#include <QString>
#include <functional>

namespace tess {

class MessageSink;
class TdmSite;

// What the controller search window reaches: where its message boxes go, the site module (its
// connection and `AddController`, asked at save time so that the site open then is the one
// written), the language, the session operator's code, this PC's address and the default site
// code (both read once at construction; the machine's own when not given), and the network.
struct DiscoveryContext {
    MessageSink* messages = nullptr;
    TdmSite* site = nullptr;
    std::function<int()> languageOffset;
    std::function<QString()> operatorCode;
    std::function<QString()> pcAddress;
    std::function<QString()> siteCode;
    DiscoverySettings network;

    bool Spanish() const { return languageOffset && languageOffset() == 1000; }
};

} // namespace tess
