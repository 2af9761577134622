#pragma once

#include <QObject>

class QWidget;

namespace tess {

// Keeps a command window's command controls disabled for an operator who may only consult the
// window's key: the windows enable and disable their controls at many steps (a query answered,
// a row selected, a command's end), and a held control stays disabled through all of them.
class CommandRightGate : public QObject {
public:
    explicit CommandRightGate(QObject* parent) : QObject(parent) {}

    void Hold(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tess
