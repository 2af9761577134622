#include "notification/ServiceLogWindow.h"

#include "common/platform/LogFile.h"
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

// The last `bytes` of the file from the start of a line (whole when it is not longer). Read
// from one byte before that part: when that byte ends a line, the part starts with a whole
// line and no line of it is left out; a line cut there (perhaps inside a character) is.
QByteArray TailOf(QFile& file, qint64 bytes) {
    if (file.size() <= bytes)
        return file.readAll();
    file.seek(file.size() - bytes - 1);
    const QByteArray tail = file.readAll();
    return tail.mid(tail.indexOf('\n') + 1);
}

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
    QByteArray bytes = TailOf(file, ShownBytes);
    // A log renamed at its bound a short while ago: the end of the one before it comes first.
    if (bytes.size() < ShownBytes) {
        QFile previous(LogFile::PreviousPath(path));
        if (previous.open(QIODevice::ReadOnly))
            bytes.prepend(TailOf(previous, ShownBytes - bytes.size()));
    }
    setWindowTitle(QFileInfo(path).fileName());
    Text->setPlainText(ServiceLogText::Decode(bytes, false));
    Text->verticalScrollBar()->setValue(Text->verticalScrollBar()->maximum());
    return true;
}

} // namespace tess
