#pragma once

#include <QString>

class QWidget;

namespace tess {

// What the site life cycle asks of the window that hosts it (the home window): the windows
// that belong to an open site, its own close of the site and its refresh. The rules stay in
// `SiteLifeCycle`; the host only creates, frees and shows.
class SiteLifeCycleHost {
public:
    virtual ~SiteLifeCycleHost() = default;

    // Owner of the dialogs and receiver of WM_CENTRALISATION_DONE.
    virtual QWidget* HostWindow() = 0;
    // The data folder the centralisation service reads Tessaline.ini from.
    virtual QString WorkspaceFolder() const = 0;
    // Text k of the host's hidden list.
    virtual QString HostText(int index) const = 0;

    // Closes every MDI child.
    virtual void CloseAllChildren() = 0;
    // An MDI child is still open: one kept open at its close (a pending edit the operator went
    // back to), whose site must then stay open under it.
    virtual bool HasOpenChildren() const = 0;
    // Frees the live event window if one exists and creates a new, hidden one.
    virtual void RecreateLiveEventWindow() = 0;
    virtual bool HasCentralisationServer() const = 0;
    // The in-process centralisation server.
    virtual void CreateCentralisationServer() = 0;
    virtual bool HasCentralisationCommandWindow() const = 0;
    // The hidden centralisation control window, sending `command` at once; false when no such
    // window can be made.
    virtual bool CreateCentralisationCommandWindow(char command) = 0;
    // Closes and frees it, when it exists.
    virtual void FreeCentralisationCommandWindow() = 0;

    // Closes the open site and what belongs to it; throws with the cause nested.
    virtual void CloseOpenSite() = 0;
    virtual void RefreshHome() = 0;
    virtual void Repaint() = 0;
    // A message panel that closes itself after a few seconds.
    virtual void ShowTransientMessage(const QString& caption, const QString& text) = 0;
};

} // namespace tess
