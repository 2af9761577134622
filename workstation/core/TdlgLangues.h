#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tess {

// "Langues": the interface language of the whole system for this user, written for the
// workstation and its three companion programs; it takes effect at their next start.
class TdlgLangues : public QDialog {
    Q_OBJECT
public:
    explicit TdlgLangues(QWidget* owner = nullptr);

    // 0 "Français", 1 "Espagnol".
    int ItemIndex() const;
    void SetItemIndex(int index);

    QRadioButton* rbFrancais = nullptr;
    QRadioButton* rbEspagnol = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

public slots:
    void btnValiderClick();
};

} // namespace tess
