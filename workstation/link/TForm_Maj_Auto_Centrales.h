#pragma once

#include "common/dispatch/TControllerDispatcher.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace tess {

class MessageSink;

// "Mise à jour automatique des centrales": the hidden window of the live update. The edition
// windows hand it the record they saved or deleted; it delivers the record to every controller
// of the live update in turn through its dispatcher, reports the end on its status line or in
// a failure box, and refuses further saves while a dispatch runs. Never shown.
class TForm_Maj_Auto_Centrales : public QWidget {
    Q_OBJECT
public:
    // The texts of the window's hidden list, by index.
    enum Text {
        txtReadCentralesFailed,
        txtReadIdentificationFailed,
        txtReadConnexionFailed,
        txtUpdateDone,
        txtFailureBoxFirst,
        txtFailureBoxSecond,
    };

    // `database` gives the site database's second connection (`dmSite.IBDatabase1`) at every
    // read, so that a site opened later is the one read.
    TForm_Maj_Auto_Centrales(MessageSink& sink, std::function<QSqlDatabase()> database,
                             QWidget* owner = nullptr);
    ~TForm_Maj_Auto_Centrales() override;

    // A dispatch is under way: the edition windows refuse to save.
    bool Busy = false;
    // Label of the record being sent, quoted in the failure box.
    QString RecordLabel;

    // True when the live update is switched on for at least one controller; a failed read
    // shows "BD erreur Connexion" and gives false.
    bool IsLinkEnabled();
    // Rebuilds the targets from the site tables; each failed read shows its text.
    void LoadTargets();
    // One frame for controller 1 to 10, or for every target with 0; the dispatch starts at once.
    // False, and nothing sent, while a dispatch runs.
    bool Send(const QByteArray& frame, int loginMode, int controller);
    // A different frame per controller: BeginBatch, QueueFrame once per controller (1 to 10),
    // StartBatch. BeginBatch is false, and changes nothing, while a dispatch runs.
    bool BeginBatch();
    bool QueueFrame(const QByteArray& frame, int loginMode, int controller);
    void StartBatch();
    bool AllAcknowledged() const { return dispatcher_.AllAcknowledged(); }
    // For the edition windows before a save: false, after telling the operator "Recommencez,
    // centrales non accessibles", while a dispatch runs.
    bool CanSave();

    // The slots and targets, read by the edition windows.
    const TControllerDispatcher& Dispatcher() const { return dispatcher_; }
    TControllerDispatcher& Dispatcher() { return dispatcher_; }

    QLineEdit* Edit_Attente_Trans = nullptr;
    QListWidget* ListBoxMaj_Auto_Centrales = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    QString Texte(Text index) const;
    void ShowStatusLine(const QString& line, TStatusColour colour);
    // On the end message: the success on the status line, or the failure box; Busy off.
    void EndDispatch();

    MessageSink& sink_;
    std::function<QSqlDatabase()> database_;
    TControllerDispatcher dispatcher_;
    QLabel* label_ = nullptr;
};

// The one instance, created at start-up and freed at shut-down.
extern TForm_Maj_Auto_Centrales* Form_Maj_Auto_Centrales;

} // namespace tess
