#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace tess {

// A titled group of radio items laid out in columns, read and set by item index, with the
// `Tag` the operator editor keeps beside each of its model groups (the item last accepted).
// `Clicked` reports only the user's choices: setting the item from code is silent.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, int columns,
               QWidget* parent = nullptr);

    // The selected item, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;
    int Count() const { return int(buttons_.size()); }

    int Tag = 0;

signals:
    void Clicked();

private:
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};

} // namespace tess
