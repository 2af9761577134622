#pragma once

#include <QSqlDatabase>

#include <functional>

namespace tess {

class HomeWindowFactory;
class MessageSink;
class TdmApplication;

// Registers the operator editor on the home window's factory ("TdlgOperateurEdition", with the
// operator id as argument; 0 adds an operator). `siteConnection` gives the connection of the
// open site database at each use (closed when no site is open).
void RegisterOperatorWindows(HomeWindowFactory& factory, TdmApplication& application,
                             MessageSink& messages, std::function<QSqlDatabase()> siteConnection);

} // namespace tess
