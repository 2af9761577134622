#pragma once

#include <QListWidget>
#include <QWidget>

namespace tess {

// The hidden message form of the workstation ("Messages Tessaline"): two lists read by index,
// lstTextes (general texts) and lstInfos (errors and information), filled from the message
// table in the language of the process. It is never shown.
class TfrmMessages : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMessages(QWidget* owner = nullptr);

    QListWidget* lstTextes = nullptr;
    QListWidget* lstInfos = nullptr;

    // Item k of each list (empty for an index that does not exist).
    QString Textes(int index) const;
    QString Infos(int index) const;
};

// The one instance, created when the home window is first shown.
extern TfrmMessages* frmMessages;

} // namespace tess
