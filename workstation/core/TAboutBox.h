#pragma once

#include <QDialog>
#include <QListWidget>
#include <QTableWidget>

namespace tess {

// "A propos": how the software works (always on local databases) and the program's identity
// values, as label and value rows in label order.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 3002;

    explicit TAboutBox(QWidget* owner = nullptr);

    QTableWidget* StringGrid1 = nullptr;
    QListWidget* ListBoxAbout = nullptr;
};

} // namespace tess
