// The rule every date field and the import share for a typed date: which days, months and years
// name a day of the calendar, and the reason given for those that do not, in both languages.
// Then the rule where it is typed: a plain date field that takes typed digits, driven by keys.
#include "common/TypedDate.h"
#include "common/DateFieldTyping.h"
#include "common/ProgramLanguage.h"
#include "common/platform/MessageSink.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/TypedDateCases.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <array>
#include <gtest/gtest.h>

using namespace tess;

namespace {

using Fault = TypedDate::Fault;

TEST(TypedDate, NamesTheFaultOfEachDateThatDoesNotExist) {
    const struct {
        int day, month, year;
        Fault fault;
    } cases[] = {
        {31, 2, 2027, Fault::BeyondMonth},
        {29, 2, 2027, Fault::BeyondMonth},
        {29, 2, 2028, Fault::None},
        {29, 2, 2000, Fault::None},
        {29, 2, 1900, Fault::BeyondMonth},
        {28, 2, 2027, Fault::None},
        {31, 4, 2027, Fault::BeyondMonth},
        {30, 4, 2027, Fault::None},
        {31, 12, 2027, Fault::None},
        {32, 1, 2027, Fault::BeyondMonth},
        {1, 1, 1, Fault::None},
        {15, 13, 2027, Fault::Month},
        {15, 0, 2027, Fault::Month},
        {0, 6, 2027, Fault::Day},
        {0, 13, 2027, Fault::Month},
        {15, 6, 0, Fault::Year},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << '/' << c.month << '/' << c.year);
        EXPECT_EQ(TypedDate::Check(c.day, c.month, c.year), c.fault);
        EXPECT_EQ(TypedDate::Exists(c.day, c.month, c.year), c.fault == Fault::None);
        EXPECT_EQ(TypedDate::Refusal(c.day, c.month, c.year).isEmpty(), c.fault == Fault::None);
    }
}

TEST(TypedDate, TellsWhyInTheLanguageOfTheProcess) {
    const struct {
        int day, month, year;
        const char* french;
        const char* spanish;
    } cases[] = {
        {31, 2, 2027, "La date 31/02/2027 n'existe pas : février 2027 n'a que 28 jours.",
         "La fecha 31/02/2027 no existe: febrero de 2027 solo tiene 28 días."},
        {29, 2, 2027, "La date 29/02/2027 n'existe pas : février 2027 n'a que 28 jours.",
         "La fecha 29/02/2027 no existe: febrero de 2027 solo tiene 28 días."},
        {31, 4, 2027, "La date 31/04/2027 n'existe pas : avril 2027 n'a que 30 jours.",
         "La fecha 31/04/2027 no existe: abril de 2027 solo tiene 30 días."},
        {15, 13, 2027, "La date 15/13/2027 n'existe pas : il n'y a pas de mois 13.",
         "La fecha 15/13/2027 no existe: no hay mes 13."},
        {0, 6, 2027, "La date 00/06/2027 n'existe pas : il n'y a pas de jour 0.",
         "La fecha 00/06/2027 no existe: no hay día 0."},
        {15, 6, 0, "La date 15/06/0000 n'existe pas : il n'y a pas d'année 0.",
         "La fecha 15/06/0000 no existe: no hay año 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.french);
        ProgramLanguage::Apply(QStringLiteral("FR"));
        EXPECT_EQ(TypedDate::Refusal(c.day, c.month, c.year), QString::fromUtf8(c.french));
        ProgramLanguage::Apply(QStringLiteral("ESP"));
        EXPECT_EQ(TypedDate::Refusal(c.day, c.month, c.year), QString::fromUtf8(c.spanish));
    }
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

TEST(TypedDate, TellsWhyADateOutsideAFieldsDatesIsRefused) {
    const QDate first(2010, 1, 1);
    const QDate last(2030, 12, 31);
    const struct {
        QDate date;
        const char* french;
        const char* spanish;
    } cases[] = {
        {QDate(2009, 12, 31),
         "La date 31/12/2009 est avant le 01/01/2010, la première date permise ici.",
         "La fecha 31/12/2009 es anterior al 01/01/2010, la primera fecha permitida aquí."},
        {QDate(2031, 1, 1),
         "La date 01/01/2031 est après le 31/12/2030, la dernière date permise ici.",
         "La fecha 01/01/2031 es posterior al 31/12/2030, la última fecha permitida aquí."},
        {first, "", ""},
        {last, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.french);
        ProgramLanguage::Apply(QStringLiteral("FR"));
        EXPECT_EQ(TypedDate::RangeRefusal(c.date, first, last), QString::fromUtf8(c.french));
        ProgramLanguage::Apply(QStringLiteral("ESP"));
        EXPECT_EQ(TypedDate::RangeRefusal(c.date, first, last), QString::fromUtf8(c.spanish));
    }
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

// A date typed as text: the parts read from where the typing began, a month in digits or named
// in the language (its name, abbreviation or an unambiguous beginning), a day's name passed over
// before the day, a run with no place refused with that run.
TEST(TypedDate, ReadsADateTypedAsTextOrNamesTheRunWithNoPlace) {
    struct Case {
        const char* text;
        int firstPart;
        bool spanish;
        std::array<const char*, 3> parts; // day, month, year; "" not reached
        const char* unread;               // nullptr: read
    };
    const Case cases[] = {
        {"lundi 15 mars 2027", 0, false, {"15", "3", "2027"}, nullptr},
        {"15 MARS 27", 0, false, {"15", "3", "27"}, nullptr},
        {"1er", 0, false, {"1", "", ""}, "er"},
        {"15 déc. 2027", 0, false, {"15", "12", "2027"}, nullptr},
        {"15 dec 2027", 0, false, {"15", "12", "2027"}, nullptr},
        {"15 juil 2027", 0, false, {"15", "7", "2027"}, nullptr},
        {"15 jui 2027", 0, false, {}, "jui"},                // juin or juillet
        {"mar", 1, false, {"", "3", ""}, nullptr},           // alone, March
        {"mar 15 mars", 0, false, {"15", "3", ""}, nullptr}, // before the day, Tuesday
        {"15032027", 0, false, {"15", "03", "2027"}, nullptr},
        {"2027", 2, false, {"", "", "2027"}, nullptr},
        {"15 mars 2027 10", 0, false, {}, "10"},
        {"mars 15", 1, false, {"", "3", "15"}, nullptr},
        {"sábado 15 de marzo de 2027", 0, true, {"15", "3", "2027"}, nullptr},
        {"15 sept 2027", 0, true, {"15", "9", "2027"}, nullptr},
        {"15 mars 2027", 0, true, {}, "mars"},
        // Digits of other scripts are no day, month or year.
        {"١٥/٠٣/٢٠٢٧", 0, false, {}, "١٥"},
        {"１５/０３/２０２７", 0, false, {}, "１５"},
        {"15/03/٢٠٢٧", 0, false, {}, "٢٠٢٧"},
        {"lundi ١٥ mars 2027", 0, false, {}, "١٥"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QLocale locale = c.spanish ? QLocale(QLocale::Spanish, QLocale::Spain)
                                         : QLocale(QLocale::French, QLocale::France);
        std::array<QString, 3> parts;
        QString word;
        const bool read =
            TypedDate::ReadText(QString::fromUtf8(c.text), c.firstPart, locale, parts, word);
        EXPECT_EQ(read, c.unread == nullptr);
        if (!read) {
            EXPECT_EQ(word, QString::fromUtf8(c.unread));
            continue;
        }
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(parts[i], QString::fromUtf8(c.parts[i])) << i;
    }
    ProgramLanguage::Apply(QStringLiteral("FR"));
    EXPECT_EQ(TypedDate::TextRefusal(" 15 marz 2027 ", "marz"),
              QString::fromUtf8("La date « 15 marz 2027 » ne se lit pas : « marz » n'est ni un "
                                "jour, ni un mois, ni une année."));
    ProgramLanguage::Apply(QStringLiteral("ESP"));
    EXPECT_EQ(TypedDate::TextRefusal("15 marz 2027", "marz"),
              QString::fromUtf8("La fecha « 15 marz 2027 » no se puede leer: « marz » no es ni "
                                "un día, ni un mes, ni un año."));
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

// A plain date field in a dialog with a default button, as the windows bind it.
class DateFieldTypingTest : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&dialog_);
        field_ = new QDateEdit(&dialog_);
        field_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        auto* ok = new QPushButton(QStringLiteral("Valider"), &dialog_);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog_, &QDialog::accept);
        layout->addWidget(field_);
        layout->addWidget(ok);
        DateFieldTyping::Install(field_, &sink_);
        dialog_.show();
    }
    void TearDown() override { ProgramLanguage::Apply(QStringLiteral("FR")); }

    QDialog dialog_;
    QDateEdit* field_ = nullptr;
    RecordingMessageSink sink_;
};

// A field left at its language's short date (the identifier dialog's and the history's filter
// dates) shows the year in four digits in both languages; a format the window chose stays.
TEST(DateFieldShown, AFieldAtItsLanguagesShortDateShowsTheYearInFourDigits) {
    struct BackToFrench {
        ~BackToFrench() { ProgramLanguage::Apply(QStringLiteral("FR")); }
    } backToFrench;
    for (const char* language : {"FR", "ESP"}) {
        SCOPED_TRACE(language);
        ProgramLanguage::Apply(QString::fromLatin1(language));
        QDateEdit plain(QDate(2026, 12, 16));
        QDateEdit words(QDate(2026, 12, 16));
        words.setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
        DateFieldTyping::Install(&plain);
        DateFieldTyping::Install(&words);
        EXPECT_EQ(plain.text(), "16/12/2026");
        EXPECT_EQ(words.displayFormat(), "dddd d MMMM yyyy");
        plain.setDate(QDate(2027, 3, 5));
        EXPECT_EQ(plain.text(), "05/03/2027");
    }
}

TEST_F(DateFieldTypingTest, RefusesATypedDateThatDoesNotExistInEitherLanguage) {
    for (const char* language : {"FR", "ESP"}) {
        SCOPED_TRACE(language);
        ProgramLanguage::Apply(QString::fromLatin1(language));
        test::ExpectTypedDates(field_, sink_);
    }
}

// A field whose first date is 01/01/2010, as the command window's: a year before it is refused
// with its own reason, the date shown kept, and no digit of it is lost on the way (the field
// alone dropped the second 0 of 2009, which no year from 2010 starts with); a two-digit year
// is in the century shown, also where the field's dates start.
TEST_F(DateFieldTypingTest, RefusesADateBeforeTheFieldsFirstDate) {
    field_->setMinimumDate(QDate(2010, 1, 1));
    const struct {
        const char* keys;
        const char* shown;
        QDate read; // the date the keys name
        bool taken;
    } cases[] = {
        {"01/01/2009", "01/01/2009", QDate(2009, 1, 1), false},
        {"31/12/09", "31/12/09", QDate(2009, 12, 31), false},
        {"15/06/10", "15/06/10", QDate(2010, 6, 15), true},
        {"01/01/2010", "01/01/2010", QDate(2010, 1, 1), true},
    };
    const QDate shown(2026, 6, 15);
    for (const char* language : {"FR", "ESP"}) {
        ProgramLanguage::Apply(QString::fromLatin1(language));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << language << ' ' << c.keys);
            dialog_.show();
            field_->setDate(shown);
            sink_.Clear();
            test::TypeOver(field_, c.keys);
            EXPECT_EQ(field_->text(), QString::fromLatin1(c.shown));
            QTest::keyClick(field_, Qt::Key_Return);
            EXPECT_EQ(field_->date(), c.taken ? c.read : shown);
            EXPECT_EQ(field_->text(), c.taken ? c.read.toString("dd/MM/yyyy") : "15/06/2026");
            const QString refusal =
                TypedDate::RangeRefusal(c.read, field_->minimumDate(), field_->maximumDate());
            EXPECT_EQ(refusal.isEmpty(), c.taken);
            EXPECT_EQ(sink_.Texts(), c.taken ? QStringList() : QStringList{refusal});
        }
    }
}

// How the typing ends and which sections were typed: a day or a month typed alone is judged
// with the other sections as the field showed them; Enter on a refused date stays in the field.
TEST_F(DateFieldTypingTest, JudgesTheSectionsTypedWhenTheTypingEnds) {
    enum class End { Leave, Enter, ArrowUp };
    const struct {
        const char* name;
        QDate shown;
        QDateTimeEdit::Section section;
        const char* keys;
        End end;
        QDate expected; // invalid: refused, the date shown kept
        bool accepted;
    } cases[] = {
        {"day_31_into_february", QDate(2027, 2, 28), QDateTimeEdit::DaySection, "31", End::Leave,
         QDate(), false},
        {"month_02_under_a_31st", QDate(2027, 1, 31), QDateTimeEdit::MonthSection, "02", End::Leave,
         QDate(), false},
        {"year_2027_under_a_29_february", QDate(2028, 2, 29), QDateTimeEdit::YearSection, "2027",
         End::Leave, QDate(), false},
        {"month_13", QDate(2027, 1, 15), QDateTimeEdit::MonthSection, "13", End::Leave, QDate(),
         false},
        {"enter_on_a_refused_date_stays", QDate(2027, 2, 28), QDateTimeEdit::DaySection, "31",
         End::Enter, QDate(), false},
        {"enter_on_a_real_date_closes", QDate(2027, 3, 28), QDateTimeEdit::DaySection, "31",
         End::Enter, QDate(2027, 3, 31), true},
        {"an_arrow_ends_the_typing_first", QDate(2027, 2, 28), QDateTimeEdit::DaySection, "31",
         End::ArrowUp, QDate(2027, 3, 28), false},
        {"day_31_into_march", QDate(2027, 3, 28), QDateTimeEdit::DaySection, "31", End::Leave,
         QDate(2027, 3, 31), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog_.setResult(0);
        dialog_.show();
        field_->setDate(c.shown);
        field_->setFocus();
        field_->setCurrentSection(c.section);
        sink_.Clear();
        QTest::keyClicks(field_, QString::fromLatin1(c.keys));
        switch (c.end) {
        case End::Leave: {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(field_, &out);
            break;
        }
        case End::Enter:
            QTest::keyClick(field_, Qt::Key_Return);
            break;
        case End::ArrowUp:
            field_->setCurrentSection(QDateTimeEdit::MonthSection);
            QTest::keyClick(field_, Qt::Key_Up);
            break;
        }
        const bool refused = !c.expected.isValid() || c.end == End::ArrowUp;
        EXPECT_EQ(sink_.Texts().size(), refused ? 1 : 0) << sink_.Texts().join('|').toStdString();
        EXPECT_EQ(field_->date(), c.expected.isValid() ? c.expected : c.shown);
        EXPECT_EQ(dialog_.result() == QDialog::Accepted, c.accepted);
    }
}

// Digits of another script typed into a date field: refused for what they are, never as a day,
// month or year 0 (the number they read as), whatever section they go to; the date shown kept.
TEST_F(DateFieldTypingTest, RefusesDigitsOfAnotherScriptForWhatTheyAre) {
    const struct {
        const char* name;
        QDateTimeEdit::Section section; // NoSection: typed over the whole text
        const char* keys;
        const char* run; // the digits named by the refusal
    } cases[] = {
        {"arabic_indic_date", QDateTimeEdit::NoSection, "١٥/٠٣/٢٠٢٧", "١٥"},
        {"full_width_date", QDateTimeEdit::NoSection, "１５０３２０２７", "１５０３２０２７"},
        {"arabic_indic_year", QDateTimeEdit::YearSection, "٢٠٢٧", "٢٠٢٧"},
        {"full_width_day", QDateTimeEdit::DaySection, "３", "３"},
        {"year_of_another_script_after_digits", QDateTimeEdit::NoSection, "15/03/٢٠٢٧", "٢٠٢٧"},
    };
    const QDate shown(2026, 6, 15);
    for (const char* language : {"FR", "ESP"}) {
        ProgramLanguage::Apply(QString::fromLatin1(language));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << language << ' ' << c.name);
            field_->setDate(shown);
            sink_.Clear();
            const QString keys = QString::fromUtf8(c.keys);
            if (c.section == QDateTimeEdit::NoSection) {
                field_->setFocus();
                QTest::keyClick(field_, Qt::Key_A, Qt::ControlModifier);
            } else {
                field_->setFocus();
                field_->setCurrentSection(c.section);
            }
            test::TypeKeys(field_, keys);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(field_, &out);
            EXPECT_EQ(field_->date(), shown);
            EXPECT_EQ(field_->text(), "15/06/2026");
            ASSERT_EQ(sink_.Texts().size(), 1);
            EXPECT_EQ(sink_.Texts().front(),
                      TypedDate::TextRefusal(keys, QString::fromUtf8(c.run)));
            EXPECT_TRUE(sink_.Texts().front().contains(QString::fromUtf8(c.run)));
            EXPECT_TRUE(sink_.Texts().front().contains(QString::fromUtf8(
                QString::fromLatin1(language) == "FR" ? "chiffres 0 à 9" : "cifras 0 a 9")))
                << sink_.Texts().front().toStdString();
        }
    }
}

} // namespace
