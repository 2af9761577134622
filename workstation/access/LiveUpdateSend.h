#pragma once

#include <QByteArray>
#include <functional>

namespace tess {

class MessageSink;
class TForm_Maj_Auto_Centrales;

// Hands one record of an edition window to the live update: the targets rebuilt from the site
// tables, then the frame sent to every target with the standard login. An empty frame sends
// nothing. A build that throws, or a send the live update refuses, shows "Erreur
// d'enregistrement vers centrales" (lstTextes 173) and clears `Busy`; nothing else is undone.
void SendThroughLiveUpdate(TForm_Maj_Auto_Centrales& live, MessageSink* messages,
                           const std::function<QByteArray()>& build);

// The same report for any hand-over (one frame, or a batch of one frame per controller): false
// or a throw shows lstTextes 173 and clears `Busy`.
void HandOverToLiveUpdate(TForm_Maj_Auto_Centrales& live, MessageSink* messages,
                          const std::function<bool()>& handOver);

} // namespace tess
