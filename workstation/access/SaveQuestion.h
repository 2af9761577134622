#pragma once

namespace tess {

class MessageSink;

// The question every edition window asks when it closes with unsaved changes, `lstTextes` 27
// "Voulez-vous enregistrer les modifications ?" with Yes, No and Cancel.
enum class SaveAnswer { Save, Drop, StayOpen };
SaveAnswer AskToSave(MessageSink& messages);

// What a window's own buttons asked of its close, kept until its close event.
enum class CloseRequest { None, Save, Drop };
// How the close of a window with its own close protocol ends: a window with changes
// (`modified`) closed otherwise than by its buttons asks the question (no question without a
// sink); else its buttons' request holds, and a close without one (the close box, the owner)
// ends in `otherwise`.
SaveAnswer DecideClose(CloseRequest request, SaveAnswer otherwise, bool closedByButton,
                       bool modified, MessageSink* messages);

} // namespace tess
