#include "notification/ServiceLogWindow.h"

#include "common/platform/LinkSafeFolder.h"
#include "common/platform/LogFile.h"
#include "common/texts/TextTranslation.h"
#include "notification/ServiceLogText.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cerrno>
#include <optional>

namespace tess {

namespace {

// The log's newest lines are what the operator looks for; a long log is shown from this far
// before its end.
constexpr qint64 ShownBytes = 1024 * 1024;

// The last `bytes` of a file from the start of a line (whole when it is not longer): read from
// one byte before that part; when that byte ends a line, the part starts with a whole line and
// no line of it is left out; a line cut there (perhaps inside a character) is. Read through the
// folder's descriptor: a link, a named pipe or a folder under the name is refused, not waited on.
std::optional<QByteArray> TailOf(const LinkSafeFolder& folder, const QByteArray& name,
                                 qint64 bytes) {
    std::optional<QByteArray> tail = folder.ReadTail(name, bytes + 1);
    if (tail && tail->size() > bytes)
        *tail = tail->mid(tail->indexOf('\n') + 1);
    return tail;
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
    const QFileInfo info(path);
    const LinkSafeFolder folder(info.absolutePath());
    std::optional<QByteArray> bytes;
    if (folder.IsOpen())
        bytes = TailOf(folder, QFile::encodeName(info.fileName()), ShownBytes);
    if (!bytes) {
        const int error = folder.IsOpen() ? errno : folder.Error();
        if (error == ENOENT || error == ENOTDIR) {
            reason = TextTranslation::Localised(QStringLiteral("Historique introuvable :")) +
                     QLatin1Char(' ') + path;
            return false;
        }
        reason = TextTranslation::Localised(QStringLiteral("Historique illisible :")) +
                 QLatin1Char(' ') + path + QStringLiteral(" : ") + LinkSafeFolder::Reason(error);
        return false;
    }
    // A log renamed at its bound a short while ago: the end of the one before it comes first.
    // Something else at that name keeps the log from turning over (it then starts again at its
    // bound): that is said above its lines.
    const QString previousPath = LogFile::PreviousPath(path);
    const QByteArray previousName = QFile::encodeName(QFileInfo(previousPath).fileName());
    QString note;
    if (!folder.OpenForRead(previousName).IsOpen() && errno != ENOENT) {
        note = previousPath + QStringLiteral(" : ") + LinkSafeFolder::Reason(errno) +
               QLatin1Char('\n');
    } else if (bytes->size() < ShownBytes) {
        if (const auto previous = TailOf(folder, previousName, ShownBytes - bytes->size()))
            bytes->prepend(*previous);
    }
    setWindowTitle(info.fileName());
    Text->setPlainText(note + ServiceLogText::Decode(*bytes, false));
    Text->verticalScrollBar()->setValue(Text->verticalScrollBar()->maximum());
    return true;
}

} // namespace tess
