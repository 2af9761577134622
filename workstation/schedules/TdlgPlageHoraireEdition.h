#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTimeEdit;

namespace tess {

class MessageSink;

// "Edition de plage horaire": the exact start and end of one on range of a day line, in
// minutes of the day; the end may be the end of the day (1440, "Minuit"). The pickers give
// time values, never texts of the locale. Results: Accepted with a valid range, `Annuler` (8,
// the "Annuler" button) or Rejected (the close box) with nothing changed.
class TdlgPlageHoraireEdition : public QDialog {
    Q_OBJECT
public:
    static constexpr int Annuler = 8;

    TdlgPlageHoraireEdition(QWidget* owner, MessageSink* messages);

    void SetSlotStart(int minute);
    void SetSlotEnd(int minute);
    // Reads the pickers into the start and end minutes; true when the start is before the end,
    // else "Dates invalides".
    bool ValidateSlot();

    int StartMinute() const { return start_; }
    int EndMinute() const { return end_; }
    bool Changed() const { return changed_; }

    void chkMinuitClick();
    void dateChange();

    QTimeEdit* dtpDebut = nullptr;
    QTimeEdit* dtpFin = nullptr;
    QCheckBox* chkMinuit = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    // The close protocol: the close box asks when a time changed, OK validates first.
    void done(int result) override;

private:
    MessageSink* messages_;
    bool changed_ = false;
    int start_ = 0;
    int end_ = 0;
};

} // namespace tess
