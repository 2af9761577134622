// The tray's log window decodes the end of the service's log line by line: a line in 8-bit text
// and a part that starts inside a character leave every other line's accents right.
#include "notification/ServiceLogWindow.h"
#include "common/platform/CodePage1252.h"
#include "notification/ServiceLogText.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tess::test {
namespace {

QByteArray Cp1252(const QString& text) {
    QByteArray bytes;
    EXPECT_TRUE(CodePage1252::Encode(text, bytes));
    return bytes;
}

TEST(ServiceLogWindowTest, AnEightBitLineAndACutCharacterGarbleNoOtherLine) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Tessaline.log"));
    const QString accented = QString::fromUtf8("15/12/2026 10:00:00\tCentrale n° 1 connectée, "
                                               "requête reçue à l'accès : « ÉTÉ »");
    // The part shown is the last megabyte: the file is filled so that its first byte is the
    // second byte of a two-byte character. Before it, one line of an older program in 8-bit
    // text, then many lines in UTF-8.
    constexpr qint64 shown = 1024 * 1024;
    QByteArray tail;
    const QString older = QString::fromUtf8("15/12/2026 09:59:59\tDémarrage (ancien programme) €");
    tail += Cp1252(older) + "\r\n";
    for (int i = 0; tail.size() < shown - 4096; ++i)
        tail += accented.toUtf8() + ' ' + QByteArray::number(i) + "\r\n";
    const QByteArray last = QString::fromUtf8("15/12/2026 10:30:00\tDernière ligne é").toUtf8();
    tail += last + "\r\n";
    // Before those lines, a line whose "é" (C3 A9) straddles the start of the part shown.
    const QByteArray before = QString::fromUtf8("ligne entière\n").toUtf8() + "\xc3";
    QByteArray cutLine = QByteArray("\xa9") + QString::fromUtf8(" début coupé ").toUtf8();
    cutLine += QByteArray(shown - tail.size() - cutLine.size() - 1, 'x') + '\n';
    ASSERT_EQ(cutLine.size() + tail.size(), shown);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before + cutLine + tail);
    file.close();

    ServiceLogWindow window;
    QString reason;
    ASSERT_TRUE(window.Load(path, reason)) << reason.toStdString();
    const QStringList lines = window.Text->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 3);
    // The cut line is left out; the 8-bit line reads as itself, and so does every other line.
    EXPECT_EQ(lines.first(), older);
    EXPECT_EQ(lines.last(), QString::fromUtf8("15/12/2026 10:30:00\tDernière ligne é"));
    int accentedLines = 0;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].startsWith(accented)) << i << ": " << lines[i].toStdString();
        ++accentedLines;
    }
    EXPECT_GT(accentedLines, 1000);
    EXPECT_FALSE(window.Text->toPlainText().contains(QChar::ReplacementCharacter));
}

// Another account's named pipe as the log is refused at once, with the reason, never waited on;
// a folder at the previous log's name (which keeps the log from turning over) is said on the
// window's first line.
TEST(ServiceLogWindowTest, APlantedLogIsRefusedAndABlockedTurnOverIsSaid) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Tessaline.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    ServiceLogWindow window;
    QString reason;
    EXPECT_FALSE(window.Load(path, reason));
    EXPECT_EQ(reason, "Historique illisible : " + path +
                          " : fichier spécial (tube nommé, socket ou périphérique) refusé");
    ASSERT_TRUE(QFile::remove(path));
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("15/12/2026 10:00:00\tligne\r\n");
    log.close();
    ASSERT_TRUE(QDir().mkpath(path + ".1"));
    ASSERT_TRUE(window.Load(path, reason)) << reason.toStdString();
    const QString text = window.Text->toPlainText();
    EXPECT_TRUE(text.startsWith(path + ".1 : un dossier à la place du fichier\n")) << text;
    EXPECT_TRUE(text.contains("15/12/2026 10:00:00\tligne")) << text;
}

TEST(ServiceLogWindowTest, EachLineIsDecodedOnItsOwn) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool cut;
        QString text;
    } cases[] = {
        {"utf-8 and 8-bit lines", "caf\xc3\xa9\r\ncaf\xe9\nna\xc3\xafve", false,
         QString::fromUtf8("café\ncafé\nnaïve")},
        {"cut: the first line goes", "\xa9t\xc3\xa9\n\xc3\xa9t\xc3\xa9\n", true,
         QString::fromUtf8("été")},
        {"cut at a line's end: nothing more goes", "\n\xc3\xa9t\xc3\xa9\n", true,
         QString::fromUtf8("été")},
        {"cut without a whole line", "\xa9t\xc3\xa9", true, QString()},
        {"an 8-bit byte ending a line", "d\xe9j\xe0\nok", false, QString::fromUtf8("déjà\nok")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServiceLogText::Decode(c.bytes, c.cut), c.text);
    }
}

} // namespace
} // namespace tess::test
