#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace tess {

// The service's log shown by the notification program ("Consulter l'historique"): the file's
// lines, read-only, scrolled to the newest. The program opens it itself rather than hand the
// file to whatever the desktop associates with text, which may be nothing at all.
class ServiceLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit ServiceLogWindow(QWidget* parent = nullptr);

    // Reads the file again and shows its end; false, and the reason, when it cannot be read.
    bool Load(const QString& path, QString& reason);

    QPlainTextEdit* Text = nullptr;
};

} // namespace tess
