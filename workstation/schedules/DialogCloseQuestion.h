#pragma once

#include <optional>

namespace tess {

class MessageSink;

// The close box of a small dialog after a change: asks "Voulez-vous enregistrer les
// modifications ?" (Yes, No, Cancel). Yes gives Accepted (still to be checked by the dialog),
// No leaves Rejected, Cancel gives nothing: the dialog stays open. Other results, and a close
// box without a change, pass unchanged.
std::optional<int> CloseBoxResult(MessageSink* messages, bool changed, int result);

} // namespace tess
