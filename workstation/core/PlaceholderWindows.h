#pragma once

// Stand-ins for the windows of the later subsystems that the home window opens: each has the
// class name, window name, title and `Tag` the home window relies on, and says that its content
// is not available yet. The real windows replace them one by one through the home window's
// `HomeWindowFactory`.

#include "workstation/core/FicheOperateur.h"
#include "workstation/core/TfrmParentChild.h"

#include <QDialog>

namespace tess {

class Session;

// The text every stand-in shows.
extern const QString PlaceholderText;

// A list window whose content is not written yet.
class PlaceholderListWindow : public TfrmParentChild {
    Q_OBJECT
public:
    PlaceholderListWindow(QWidget* owner, Session* session, const QString& name,
                          const QString& title);

    Session* OwnerSession() const { return session_; }

private:
    Session* session_;
};

// A modal window whose content is not written yet.
class PlaceholderDialog : public QDialog {
    Q_OBJECT
public:
    PlaceholderDialog(QWidget* owner, const QString& name, const QString& title,
                      int helpContext = 0);
};

} // namespace tess
