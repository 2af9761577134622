#pragma once

#include <QObject>

namespace tess {

// The file dialogs' dates in the program's language. Qt's file dialog writes a file's date
// ("Date Modified") in the locale of the system, which the program's language does not change:
// on a machine whose locale is C or English a French or Spanish dialog read "17 Dec 2026".
// Installed on the application, this gives every file dialog, when it first shows, a view of
// its files whose date column is written as the windows write dates ("dd/MM/yyyy", then the
// language's short time); the files, their order and everything else are the dialog's.
class FileDialogDates : public QObject {
    Q_OBJECT
public:
    explicit FileDialogDates(QObject* parent = nullptr);
    ~FileDialogDates() override;

    // The date column of the dialogs' file model.
    static constexpr int DateColumn = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tess
