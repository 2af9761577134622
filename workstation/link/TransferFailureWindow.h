#pragma once

#include "common/records/TRecordReport.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

namespace tess {

// The end of a transfer that left records aside: what ended it (or that it ended with
// errors) and one line per record not transferred, with the reason (TransferFailureList). One
// window for the whole transfer, shown once the link is closed and kept until the operator
// closes it; a later transfer's end refills it.
class TransferFailureWindow : public QDialog {
    Q_OBJECT
public:
    explicit TransferFailureWindow(QWidget* parent = nullptr);

    void Show(const QString& endText, bool success, const QList<TRecordReport::Note>& notes);

    QLabel* Label_Fin = nullptr;
    QListWidget* ListBox_Echecs = nullptr;
    QPushButton* Button_Fermer = nullptr;
};

} // namespace tess
