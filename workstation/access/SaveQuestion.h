#pragma once

namespace tess {

class MessageSink;

// The question every edition window asks when it closes with unsaved changes, `lstTextes` 27
// "Voulez-vous enregistrer les modifications ?" with Yes, No and Cancel.
enum class SaveAnswer { Save, Drop, StayOpen };
SaveAnswer AskToSave(MessageSink& messages);

} // namespace tess
