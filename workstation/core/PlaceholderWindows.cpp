#include "workstation/core/PlaceholderWindows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tess {

// The `extern` declaration in the header gives this constant external linkage; a namespace-scope
// `const` would otherwise be private to this source.
const QString PlaceholderText = QStringLiteral("Cette fenêtre n'est pas encore disponible.");

namespace {

QLabel* PlaceholderLabel(QWidget* parent) {
    auto* label = new QLabel(PlaceholderText, parent);
    label->setObjectName(QStringLiteral("lblPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PlaceholderListWindow::PlaceholderListWindow(QWidget* owner, Session* session, const QString& name,
                                             const QString& title)
    : TfrmParentChild(owner), session_(session) {
    setObjectName(name);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PlaceholderLabel(this));
}

PlaceholderDialog::PlaceholderDialog(QWidget* owner, const QString& name, const QString& title,
                                     int helpContext)
    : QDialog(owner) {
    setObjectName(name);
    setWindowTitle(title);
    // With 0 the property is never set, so reading it yields an invalid `QVariant` rather than the
    // number 0.
    if (helpContext != 0)
        setProperty("HelpContext", helpContext);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PlaceholderLabel(this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A `Close` button has the reject role, so a click arrives as `rejected`; without this
    // connection it would do nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 200);
}

} // namespace tess
