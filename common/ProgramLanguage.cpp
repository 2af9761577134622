#include "common/ProgramLanguage.h"

#include "common/FileDialogDates.h"
#include "common/LanguageSettings.h"
#include "common/QtMissingTexts.h"
#include "common/WindowTextTranslator.h"
#include "common/texts/TextLanguage.h"

#include <QApplication>
#include <QDateTime>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>

namespace tess {

namespace {

struct Installed {
    QString code = QStringLiteral("FR");
    std::unique_ptr<QTranslator> qtTranslator;
    std::unique_ptr<QTranslator> qtMissing;
    std::unique_ptr<WindowTextTranslator> windowTexts;
    std::unique_ptr<FileDialogDates> fileDialogDates;
    bool qtLoaded = false;
};

Installed& Current() {
    static Installed installed;
    return installed;
}

} // namespace

QString ProgramLanguage::SetUp(const QString& programPath) {
    const QString code = LanguageSettings::Read(
        programPath.isEmpty() ? LanguageSettings::ProgramPath() : programPath);
    Apply(code);
    return code;
}

void ProgramLanguage::Apply(const QString& code) {
    Installed& installed = Current();
    const bool spanish = TextLanguage::OffsetForCode(code) == TextLanguage::SpanishOffset;
    installed.code = spanish ? QStringLiteral("ESP") : QStringLiteral("FR");
    TextLanguage::SetCode(installed.code);
    const QLocale locale = spanish ? QLocale(QLocale::Spanish, QLocale::Spain)
                                   : QLocale(QLocale::French, QLocale::France);
    QLocale::setDefault(locale);

    QCoreApplication* application = QCoreApplication::instance();
    for (std::unique_ptr<QTranslator>* translator :
         {&installed.qtMissing, &installed.qtTranslator}) {
        if (*translator && application)
            QCoreApplication::removeTranslator(translator->get());
        translator->reset();
    }
    installed.windowTexts.reset();
    installed.qtLoaded = false;
    if (!application)
        return;

    auto translator = std::make_unique<QTranslator>();
    // qtbase_fr.qm / qtbase_es.qm of the Qt installation.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        installed.qtTranslator = std::move(translator);
        installed.qtLoaded = true;
    }
    // Asked before Qt's own, for the few words they lack.
    installed.qtMissing = std::make_unique<QtMissingTexts>(spanish);
    QCoreApplication::installTranslator(installed.qtMissing.get());
    // French is the language the windows are written in.
    if (spanish && qobject_cast<QApplication*>(application))
        installed.windowTexts = std::make_unique<WindowTextTranslator>();
    // The file dialogs' dates in the language, whatever the system's locale.
    if (qobject_cast<QApplication*>(application) && !installed.fileDialogDates)
        installed.fileDialogDates = std::make_unique<FileDialogDates>();
}

QString ProgramLanguage::DateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Each number of the date at its full width: the year of one or two letters in four, the
    // day and the month of one letter in two (their names, "ddd" or "MMM", stay as they are).
    static const QRegularExpression year(QStringLiteral("(?<!y)y{1,2}(?!y)"));
    static const QRegularExpression day(QStringLiteral("(?<!d)d(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)M(?!M)"));
    format.replace(year, QStringLiteral("yyyy"));
    format.replace(day, QStringLiteral("dd"));
    format.replace(month, QStringLiteral("MM"));
    return format;
}

QString ProgramLanguage::DateFormat() {
    return DateFormat(QLocale());
}

QString ProgramLanguage::DateTimeText(const QDateTime& value) {
    const QLocale locale;
    // "HH:mm:ss t" in French, "H:mm:ss (t)" in Spanish: the zone goes with its brackets.
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QRegularExpression(QStringLiteral("\\s*\\(?\\bt+\\b\\)?")));
    return locale.toString(value.date(), DateFormat(locale)) + QLatin1Char(' ') +
           locale.toString(value.time(), time.trimmed());
}

QString ProgramLanguage::Code() {
    return Current().code;
}

bool ProgramLanguage::QtTranslationsLoaded() {
    return Current().qtLoaded;
}

} // namespace tess
