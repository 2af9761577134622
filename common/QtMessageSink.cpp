/*
 * Shows each message in a modal box with one shared parent and caption, and translates the
 * program's button sets and answers to and from Qt's.
 */
#include "common/QtMessageSink.h"

#include <QMessageBox>

namespace tess {

void QtMessageSink::Information(const QString& text) {
    QMessageBox::information(parent_, caption_, text);
}

void QtMessageSink::Error(const QString& text) {
    QMessageBox::critical(parent_, caption_, text);
}

void QtMessageSink::Warning(const QString& text) {
    QMessageBox::warning(parent_, caption_, text);
}

MessageAnswer QtMessageSink::Question(const QString& text, MessageButtons buttons) {
    // Stays in force for a value of `buttons` that matches no case below, so the box still has a
    // button.
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    switch (buttons) {
    case MessageButtons::Ok:
        break;
    case MessageButtons::OkCancel:
        shown = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MessageButtons::YesNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageButtons::YesNoCancel:
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    // Escape or closing the box counts as Cancel where that button is shown, and as No with Yes
    // and No alone.
    switch (QMessageBox::question(parent_, caption_, text, shown)) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        return MessageAnswer::Ok;
    }
}

} // namespace tess
