#pragma once

// Types a text into a widget key by key, as a keyboard of its language does: `QTest::keyClicks`
// takes only ASCII (its key table asserts on "é" or "١"), so any other character comes as a key
// press carrying the character as its text.

#include <QString>
#include <QTest>
#include <QWidget>

namespace tess::test {

inline void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace tess::test
