#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace tess {

class HomeWindowFactory;
class MessageSink;
class Session;
struct FicheOperateur;
class TForm_Maj_Auto_Centrales;
class TdmApplication;
class TdmSite;

// What the windows of the equipment and access rules reach besides their session: the site
// module, the application module (rights), where messages go, and the live update. The live
// update is made after the windows are registered, so it is asked for at each use; it may be
// null (no live update then).
struct AccessContext {
    TdmSite* site = nullptr;
    TdmApplication* application = nullptr;
    MessageSink* messages = nullptr;
    std::function<TForm_Maj_Auto_Centrales*()> liveUpdate;
    // The home window's factory: the edition windows open the editors of other subsystems
    // through it as view dialogs ("TfrmHUtilEdition" with the schedule's id). May be null.
    const HomeWindowFactory* windows = nullptr;

    TForm_Maj_Auto_Centrales* LiveUpdate() const { return liveUpdate ? liveUpdate() : nullptr; }

    // The operator of a window's session (an empty record without a session).
    static const FicheOperateur& OperatorOf(const Session* session);
    // `HasRight` for that operator on `key`, read from the application database now.
    bool HasRight(const Session* session, const QString& key, qint32 mask) const;
    // Before a window reads or writes the site: the databases answer, attached again when
    // their server came back (`WorkstationOutage::Available`); false, the operator told,
    // while it is away. True without an application module.
    bool DatabasesAvailable() const;
};

} // namespace tess
