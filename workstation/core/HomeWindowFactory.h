#pragma once

#include <QHash>
#include <QString>
#include <functional>

class QWidget;

namespace tess {

class Session;

// Makes the windows that the home window opens, by name: a tile's component name for the
// windows of the three boards ("settings_users", "command_log", ...), the class name for the
// others ("TdlgOperateurEdition", "TfrmEvenements", "TFormCentralisation"). The subsystems that
// hold those windows sit above this library, so the program registers their makers here; every
// name of a window not built yet starts with a stand-in of the right class, title and `Tag`
// ("TFormCentralisation" has none: without the program's maker no server is made).
//
// A maker gets the owner (the home window), the session and one number: the object kind of a
// validation command window, the operator id of the operator editor or of the live event
// window; other makers ignore it. List windows come back already inside the owner's MDI area;
// the caller owns every other window.
class HomeWindowFactory {
public:
    using WindowMaker = std::function<QWidget*(QWidget* owner, Session* session, int argument)>;

    // Every name with its stand-in.
    HomeWindowFactory();

    void Register(const QString& name, WindowMaker maker);
    bool Contains(const QString& name) const { return makers_.contains(name); }
    // Null for a name without a maker.
    QWidget* Create(const QString& name, QWidget* owner, Session* session, int argument = 0) const;

private:
    QHash<QString, WindowMaker> makers_;
};

} // namespace tess
