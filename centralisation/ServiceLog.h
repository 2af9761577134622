#pragma once

#include "centralisation/ServerVariant.h"

#include <QMutex>
#include <QString>

#include <atomic>

namespace tess {

// The log of the centralisation server, `Tessaline.log` in the data folder: one line per
// message (date and time, TAB, text, CR LF), the file opened and closed for each message and
// created when missing. The texts are the server's numbered texts (French n, Spanish 1000 + n)
// in the language of `StrLangue`, or the words of the server's variant where it has its own.
//
// Lines come from the main thread and the database thread: each is written whole under one
// lock. A line that cannot be written is lost; the operation that logged it goes on.
class ServiceLog {
public:
    enum Level { Error = 1, Warning = 2, Information = 4 };

    explicit ServiceLog(QString dataFolder, ServerVariant variant = ServerVariant::Service());

    // 1000 for Spanish, else 0.
    void SetLanguageOffset(int offset);
    int LanguageOffset() const { return languageOffset_.load(); }

    // Text n in the current language, or the variant's words for n.
    QString Text(int n) const;
    // A French text written in place, in the language of the log's numbered texts.
    QString Words(const QString& french) const;

    // The labels of the decoding that a variant words otherwise.
    // A lookup's not-found label: prefix (text `prefixText`), number, suffix (" erreur").
    QString NotFoundLabel(int prefixText, int number) const;
    // The language offset of the event catalogue's labels, and of the identifier type's.
    int CatalogueLanguageOffset() const;
    int IdentifierTypeLanguageOffset() const;
    // The label of a keypad module of that number.
    QString KeypadModuleLabel(int number) const;

    const ServerVariant& Variant() const { return variant_; }

    // `WriteLog`: appends the text; the level is not written. False when the line was lost.
    bool WriteLog(const QString& text, int level) const;
    // Text n followed by `suffix`.
    bool WriteText(int n, int level, const QString& suffix = QString()) const;

    QString Path() const { return path_; }

private:
    QString path_;
    const ServerVariant variant_;
    std::atomic<int> languageOffset_{0};
    mutable QMutex mutex_;
};

} // namespace tess
