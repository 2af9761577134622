#pragma once

#include <QtGlobal>

class QWidget;

namespace tess {

struct AccessContext;
class Session;

// What a view button of an access profile (family and user editors) opens.
enum class ProfileView { Schedule, ReaderGroup, LiftGroup };

// Opens the editor of the entry a profile's view button names as a modal view dialog owned by
// `owner`, and frees it when it closes: the reader group and lift group editors, and the user
// schedule editor from the home window's factory ("TfrmHUtilEdition"; nothing without one).
// Nothing is read back.
class ProfileViews {
public:
    static void Open(QWidget* owner, Session* session, const AccessContext& context,
                     ProfileView view, qint32 id);
};

} // namespace tess
