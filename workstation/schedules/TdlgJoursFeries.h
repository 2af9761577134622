#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QDateEdit;
class QPushButton;

namespace tess {

class MessageSink;

// "Paramétrage jours fériés": the start and end dates of one holiday period. Without a given
// end, the end follows the start (start + 1 day) until the operator changes it. Results:
// Accepted with a start before the end, `Annuler` (8) or Rejected with nothing changed.
class TdlgJoursFeries : public QDialog {
    Q_OBJECT
public:
    static constexpr int Annuler = 8;

    TdlgJoursFeries(QWidget* owner, std::optional<QDate> start, std::optional<QDate> end,
                    MessageSink* messages);

    QDate Start() const;
    QDate End() const;
    bool Modified() const { return modified_; }
    bool EndChanged() const { return endChanged_; }

    QDateEdit* dtpDebut = nullptr;
    QDateEdit* dtpFin = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    // "Valider" and a "Yes" to the close box's question both need a start before the end.
    void done(int result) override;

private:
    void StartChanged();
    void EndChangedByUser();
    bool CheckDates();

    MessageSink* messages_;
    bool modified_ = false;
    bool endChanged_ = false;
};

} // namespace tess
