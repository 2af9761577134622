/*
 * Lays out one centred label per wizard step in equal widths and redraws them all whenever the
 * active step changes.
 */
#include "workstation/events/HistoryFilterStepBar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tess {

HistoryFilterStepBar::HistoryFilterStepBar(QWidget* parent) : QWidget(parent) {
    const QString captions[StepCount] = {
        QStringLiteral("Gestion filtres"), QStringLiteral("Nom du filtre"),
        QStringLiteral("Catégories"),      QStringLiteral("Filtre cat..."),
        QStringLiteral("Conditions"),      QStringLiteral("Filtre cond..."),
        QStringLiteral("Evènements")};
    auto* layout = new QHBoxLayout(this);
    // The labels must exist before SetActiveStep, which goes through the whole array.
    for (int i = 0; i < StepCount; ++i) {
        labels_[i] = new QLabel(captions[i], this);
        labels_[i]->setAlignment(Qt::AlignCenter);
        layout->addWidget(labels_[i], 1);
    }
    SetActiveStep(0);
}

void HistoryFilterStepBar::SetActiveStep(int step) {
    active_ = step;
    // Steps up to the active one are enabled and later ones greyed: step 3 leaves 0 to 3 enabled,
    // with only 3 in bold.
    for (int i = 0; i < StepCount; ++i) {
        QFont font = labels_[i]->font();
        font.setBold(i == step);
        labels_[i]->setFont(font);
        labels_[i]->setEnabled(i <= step);
    }
}

QString HistoryFilterStepBar::Caption(int step) const {
    // The step indexes the array directly, so it must lie between 0 and StepCount - 1; the same
    // holds for SetCaption.
    return labels_[step]->text();
}

void HistoryFilterStepBar::SetCaption(int step, const QString& caption) {
    labels_[step]->setText(caption);
}

} // namespace tess
