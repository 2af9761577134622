#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

namespace tess {

// The log of the centralisation server, `Tessaline.log` in the data folder: one line per
// message (date and time, TAB, text, CR LF), the file opened and closed for each message and
// created when missing. The texts are the server's numbered texts (French n, Spanish 1000 + n)
// in the language of `StrLangue`.
//
// Lines come from the main thread and the database thread: each is written whole under one
// lock. A line that cannot be written is lost; the operation that logged it goes on.
class ServiceLog {
public:
    enum Level { Error = 1, Warning = 2, Information = 4 };

    explicit ServiceLog(QString dataFolder);

    // 1000 for Spanish, else 0.
    void SetLanguageOffset(int offset);
    int LanguageOffset() const { return languageOffset_.load(); }

    // Text n in the current language.
    QString Text(int n) const;

    // `WriteLog`: appends the text; the level is not written. False when the line was lost.
    bool WriteLog(const QString& text, int level) const;
    // Text n followed by `suffix`.
    bool WriteText(int n, int level, const QString& suffix = QString()) const;

    QString Path() const { return path_; }

private:
    QString path_;
    std::atomic<int> languageOffset_{0};
    mutable QMutex mutex_;
};

} // namespace tess
