#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tess {

// The part of the service's log that the tray's log window shows, as text. The log is written
// in UTF-8, but an older one (or one line of it, written by an older program) may be 8-bit
// text: each line is decoded on its own, as UTF-8 where it is valid UTF-8 and as code page
// 1252 otherwise, so one such line garbles nothing around it.
class ServiceLogText {
public:
    // `bytes` is the end of the file; `cut` says whether it starts after the file's start, in
    // which case its first line (perhaps cut inside a character) is left out.
    static QString Decode(const QByteArray& bytes, bool cut);
    // One line, without its line end.
    static QString DecodeLine(QByteArrayView line);
};

} // namespace tess
