#pragma once

#include <QPointer>
#include <QWidget>

namespace tess {

class MessageSink;
class Session;

// An edition window whose content is not written yet: it has the class name, `Tag` 11 and
// "RecordId" by which its list finds it, and the one part of the close protocol a list relies
// on: while it holds changes it asks "Voulez-vous enregistrer les modifications ?" and stays
// open on Cancel. It saves nothing.
class StandInEditionWindow : public QWidget {
    Q_OBJECT
public:
    StandInEditionWindow(QWidget* owner, Session* session, qint32 recordId, MessageSink* messages,
                         const QString& name, const QString& caption);

    qint32 RecordId() const { return recordId_; }
    QWidget* Owner() const { return owner_; }
    Session* OwnerSession() const { return session_; }

    bool Modified = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> owner_;
    Session* session_;
    qint32 recordId_;
    MessageSink* messages_;
};

} // namespace tess
