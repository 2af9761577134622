#include "common/FileDialogDates.h"

#include "common/ProgramLanguage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace tess {

namespace {

// The dialog's files as they are, the date column written in the program's locale.
class LocalDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == FileDialogDates::DateColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                // The windows' date in digits and the language's short time.
                if (modified.isValid())
                    return QLocale().toString(modified,
                                              ProgramLanguage::DateFormat() + QLatin1Char(' ') +
                                                  QLocale().timeFormat(QLocale::ShortFormat));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

FileDialogDates::FileDialogDates(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

FileDialogDates::~FileDialogDates() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FileDialogDates::eventFilter(QObject* watched, QEvent* event) {
    // Before the dialog first shows: its model is made and its folder not yet read.
    if (event->type() != QEvent::Show)
        return false;
    auto* dialog = qobject_cast<QFileDialog*>(watched);
    // A dialog the desktop draws has no file model of Qt's: nothing to change.
    if (!dialog || dialog->proxyModel() || !dialog->findChild<QFileSystemModel*>())
        return false;
    dialog->setProxyModel(new LocalDates(dialog));
    return false;
}

} // namespace tess
