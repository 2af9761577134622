#include "notification/ServiceLogWindow.h"

#include "common/texts/TextTranslation.h"
#include "notification/ServiceLogText.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tess {

namespace {

// The log's newest lines are what the operator looks for; a long log is shown from this far
// before its end.
constexpr qint64 ShownBytes = 1024 * 1024;

} // namespace

ServiceLogWindow::ServiceLogWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ServiceLogWindow"));
    Text = new QPlainTextEdit(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Text);
    resize(760, 460);
}

bool ServiceLogWindow::Load(const QString& path, QString& reason) {
    QFile file(path);
    if (!file.exists()) {
        reason = TextTranslation::Localised(QStringLiteral("Historique introuvable :")) +
                 QLatin1Char(' ') + path;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        reason = TextTranslation::Localised(QStringLiteral("Historique illisible :")) +
                 QLatin1Char(' ') + path;
        return false;
    }
    // Read from one byte before the part shown: when that byte ends a line, the part starts
    // with a whole line and no line of it is left out.
    const bool cut = file.size() > ShownBytes;
    if (cut)
        file.seek(file.size() - ShownBytes - 1);
    setWindowTitle(QFileInfo(path).fileName());
    Text->setPlainText(ServiceLogText::Decode(file.readAll(), cut));
    Text->verticalScrollBar()->setValue(Text->verticalScrollBar()->maximum());
    return true;
}

} // namespace tess
