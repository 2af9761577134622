#pragma once

#include "centralisation/ServerVariant.h"
#include "centralisation/ServiceParameters.h"

#include <QListWidget>
#include <QWidget>

#include <functional>
#include <memory>

namespace tess {

class HomeWindowFactory;
class TService_Tessaline;

// "Centralisation Tessaline": the workstation's in-process centralisation server, a window that
// is never shown. The home window creates it when a site is opened on a machine where the
// service `Service_Tessaline` is not installed, and frees it when the site is closed. It owns a
// `TService_Tessaline` made with `ServerVariant::InProcess`: the same server classes (command
// port, controller event server, database thread, decoding and storage), its sockets and timers
// on this window's thread, its databases on its own database thread.
//
// The constructor takes the place of the service's start (registry read and password
// deciphered once, the first start sequence one second later); the destructor (`FormDestroy`)
// of its stop, after which the database thread ends and the server's ports are closed (a server
// whose database thread is still held by a database that does not answer is left to that
// thread, never freed). Every failure goes to Tessaline.log; nothing is shown.
class TFormCentralisation : public QWidget {
    Q_OBJECT
public:
    // `catalogueLanguageOffset`: the workstation's language (0 French, 1000 Spanish), in which
    // the event catalogue's labels are stored. Tests give their own ports and paces.
    TFormCentralisation(QWidget* owner, int catalogueLanguageOffset,
                        ServiceParameters parameters = InProcessParameters());
    ~TFormCentralisation() override;

    // The service's settings with the in-process first delay of 1000 ms.
    static ServiceParameters InProcessParameters();

    // The server's French texts: the service's, with the words of `ListBoxCentralisation`, of
    // the workstation's message table and of this server's own code where they differ.
    static ServerVariant Variant(int catalogueLanguageOffset, const QListWidget& texts);

    // The items of `ListBoxCentralisation`, as the window holds them.
    static void FillListBoxCentralisation(QListWidget& list);

    // Registers the window as "TFormCentralisation"; `languageOffset` is read at each creation.
    static void Register(HomeWindowFactory& factory, std::function<int()> languageOffset,
                         ServiceParameters parameters = InProcessParameters());

    TService_Tessaline& Server() { return *server_; }

    // The server's texts, read by item number (items 32 and 39 are read by nobody).
    QListWidget* ListBoxCentralisation = nullptr;

private:
    // In place of the service's stop: timer disarmed, "Service Tessaline arrêté" logged,
    // controller server stopped, databases closed.
    void FormDestroy();

    std::unique_ptr<TService_Tessaline> server_;
};

} // namespace tess
