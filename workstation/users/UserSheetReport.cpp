/*
 * Lays out the sheet of one user as a report document, band by band from top to bottom. A builder
 * made for a single call holds the document and the text styles, and each step appends its bands,
 * so the order of the steps is the order on paper. Coded values become text through
 * `UserReportTexts`, while the codes themselves decide which optional lines appear. Bands whose
 * content varies are created with height 0 and get their height once their lines are placed.
 */
#include "workstation/users/UserSheetReport.h"

#include "workstation/users/UserExportLines.h"
#include "workstation/users/UserReportTexts.h"

namespace tess {

namespace {

constexpr double kLine = 5;
constexpr double kPhotoSide = 48;
// This code and the next two are positions in the lists of `UserReportTexts`: identifier type 2 is
// "Autre", type 3 "Code", and user status 3 "Accompagné". They have to change together with those
// lists.
constexpr int kOtherIdentifier = 2;
constexpr int kPersonalCode = 3;
constexpr int kAccompanied = 3;
constexpr int kGroups = 2; // reader rights and lifts: by group
// Has to equal `UserRowRules::ScheduleBase`, which is added to a schedule's id when the row is
// saved.
constexpr int kScheduleBase = 100;

// Good for one `Build`: a second call would append the same bands to the same document again. It
// keeps a reference to the sheet, which must outlive it.
class SheetBuilder {
public:
    explicit SheetBuilder(const UserSheet& sheet) : sheet_(sheet) {
        // Set before `Build` tests `found`, so the document of a missing user still has a name.
        document_.name = QStringLiteral("Utilisateur %1").arg(sheet.number);
        width_ = document_.ContentWidth();
        label_.colour = QColor(128, 128, 128);
        title_.pointSize = 12;
        title_.bold = true;
        title_.underline = true;
    }

    ReportDocument Build() {
        if (!sheet_.found)
            return document_;
        UserBand();
        SectorBands();
        AccessBands();
        MiscellaneousBands();
        return document_;
    }

private:
    // One label and value line of a column at `x`, `y` moved down by a line.
    void Pair(ReportBand& band, double x, double& y, double labelWidth, double valueWidth,
              const QString& label, const QString& value) {
        // `y` is taken by reference, which lets callers stack lines by repeating the call; a line
        // left out leaves no gap.
        band.LabelValue(x, y, labelWidth, valueWidth, kLine, label, value, label_, value_);
        y += kLine;
    }

    void TitleBand(const QString& text) {
        // The 11 of height are 3 of space above, 7 for the title and 1 below.
        document_.AddBand(ReportBandKind::Detail, 11).Text(QRectF(0, 3, width_, 7), text, title_);
    }

    void UserBand() {
        // The band is filled through this reference, and no other band is added before its height
        // is set at the end.
        ReportBand& band = document_.AddBand(ReportBandKind::Detail, 0);
        band.Text(QRectF(0, 0, width_, 7),
                  QString::fromUtf8("Utilisateur n° ") + QString::number(sheet_.number), title_);
        const double top = 9;
        band.Picture(QRectF(0, top, kPhotoSide, kPhotoSide), sheet_.photo);
        // The text column starts at 55, to the right of the photo (48) and a gap of 7.
        const double x = kPhotoSide + 7;
        const double labelWidth = 38;
        const double valueWidth = width_ - x - labelWidth;
        double y = top;
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Nom :"), sheet_.surname);
        Pair(band, x, y, labelWidth, valueWidth, QString::fromUtf8("Prénom :"), sheet_.firstName);
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Matricule :"), sheet_.label);
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Famille :"), sheet_.family);
        y += 3;
        Pair(band, x, y, labelWidth, valueWidth, QString::fromUtf8("Date de validité :"),
             UserExportLines::DateText(sheet_.validFrom));
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Date d'expiration :"),
             UserExportLines::DateText(sheet_.expiry));
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Statut :"),
             UserReportTexts::Status(sheet_.status));
        // Only an accompanied user gets this line, so the text column has seven or eight lines.
        if (!sheet_.status.isNull() && sheet_.status.toInt() == kAccompanied)
            Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Accompagnateur :"),
                 sheet_.companion);
        // Continues below the taller of text and photo. Seven lines and the gap of 3 end at 9 + 35
        // + 3 = 47, eight lines at 52, and the photo at 9 + 48 = 57. The photo therefore decides
        // in both cases: `y` becomes 59 and the band height 64. The test matters once lines are
        // added or the photo shrinks.
        y = qMax(y, top + kPhotoSide) + 2;
        band.Text(QRectF(0, y, width_, kLine), QStringLiteral("Secteurs :"), label_);
        band.height = y + kLine;
    }

    void SectorBands() {
        const double cell = width_ / UserSheetReport::SectorsPerLine;
        // With 18 sectors this gives lines of 8, 8 and 2. The width list is as long as the names
        // of its line, so a short last line keeps the same column positions. Without sectors no
        // band is added and only the caption above remains.
        for (qsizetype i = 0; i < sheet_.sectors.size(); i += UserSheetReport::SectorsPerLine) {
            const QStringList names = sheet_.sectors.mid(i, UserSheetReport::SectorsPerLine);
            document_.AddBand(ReportBandKind::Detail, kLine)
                .Cells(0, 0, QList<double>(names.size(), cell), kLine, names, value_);
        }
    }

    void AccessBands() {
        TitleBand(QString::fromUtf8("Contrôle d'accès"));
        // Needed only because `Pair` takes a position to move; this band holds one line and the
        // new value is not used.
        double y = 0;
        Pair(document_.AddBand(ReportBandKind::Detail, kLine), 0, y, 40, width_ - 40,
             QString::fromUtf8("Mode d'accès :"), UserReportTexts::AccessMode(sheet_.accessMode));
        document_.AddBand(ReportBandKind::Detail, kLine)
            .Text(QRectF(0, 0, width_, kLine), QStringLiteral("Identifiants :"), label_);
        const QList<double> widths{50, 40, 40, 50};
        const double x = 10;
        ReportStyle heading = label_;
        heading.bold = true;
        document_.AddBand(ReportBandKind::Detail, kLine)
            .Cells(x, 0, widths, kLine,
                   {QString::fromUtf8("Numéro"), QStringLiteral("Type"), QStringLiteral("Statut"),
                    QString::fromUtf8("Détail")},
                   heading);
        for (const UserSheetIdentifier& identifier : sheet_.identifiers) {
            // Identifiers without a number are skipped, so the table may consist of its heading
            // alone.
            if (identifier.number.isEmpty())
                continue;
            // Only type 2 fills the "Détail" column; other rows have three cells for the four
            // widths. The detail belongs to the sheet, not to the identifier, so each row of type
            // 2 prints the same text.
            const bool other =
                !identifier.type.isNull() && identifier.type.toInt() == kOtherIdentifier;
            QStringList cells{UserSheetReport::IdentifierNumber(identifier),
                              UserReportTexts::IdentifierType(identifier.type),
                              UserReportTexts::IdentifierStatus(identifier.status)};
            if (other)
                cells << sheet_.identifierDetail;
            document_.AddBand(ReportBandKind::Detail, kLine)
                .Cells(x, 0, widths, kLine, cells, value_);
        }
        ProfilesBand();
    }

    // The items of one profile from `y` in the column at `x`.
    void ProfileItems(ReportBand& band, double x, double& y, const UserSheetProfile& profile) {
        // Label, value and a margin of 2 fill half the page width, which lets the same code draw
        // either profile. These widths match those in `ProfilesBand`, so its own lines align with
        // the items.
        const double labelWidth = 42;
        const double valueWidth = width_ / 2 - labelWidth - 2;
        // Indented lines give up in label width what they gain in position (6 + 36 = 0 + 42), so
        // their values stay aligned with the others.
        const double inner = 6;
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Restrictions horaires :"),
             UserReportTexts::ScheduleRestriction(profile.schedule));
        // A code of 107 prints "Plage horaire" above and the schedule's label here; 0 to 2 have no
        // schedule to name, and 100 itself adds no line.
        if (!profile.schedule.isNull() && profile.schedule.toInt() > kScheduleBase)
            Pair(band, x + inner, y, labelWidth - inner, valueWidth,
                 QStringLiteral("Plage horaire :"), profile.scheduleLabel);
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Droits sur lecteurs :"),
             UserReportTexts::ReaderRights(profile.readers));
        // The group names are printed only in mode 2, the one mode that uses them.
        if (!profile.readers.isNull() && profile.readers.toInt() == kGroups) {
            Pair(band, x + inner, y, labelWidth - inner, valueWidth, QStringLiteral("Principal :"),
                 profile.mainGroup);
            Pair(band, x + inner, y, labelWidth - inner, valueWidth,
                 QStringLiteral("Additionnel :"), profile.additionalGroup);
        }
        Pair(band, x, y, labelWidth, valueWidth, QStringLiteral("Ascenseurs :"),
             UserReportTexts::Lifts(profile.lifts));
        if (!profile.lifts.isNull() && profile.lifts.toInt() == kGroups)
            Pair(band, x + inner, y, labelWidth - inner, valueWidth, QStringLiteral("Groupe :"),
                 profile.liftGroup);
    }

    void ProfilesBand() {
        // Both profiles share this band so that they stand side by side. Each column moves its own
        // position down, since their numbers of lines differ.
        ReportBand& band = document_.AddBand(ReportBandKind::Detail, 0);
        const double labelWidth = 42;
        const double valueWidth = width_ / 2 - labelWidth - 2;
        ReportStyle heading = label_;
        heading.bold = true;
        const double top = 3;

        double left = top;
        band.Text(QRectF(0, left, width_ / 2, kLine), QStringLiteral("Profil standard :"), heading);
        left += kLine;
        Pair(band, 0, left, labelWidth, valueWidth, QStringLiteral("Antipassback :"),
             UserReportTexts::AntiPassback(sheet_.antiPassback));
        ProfileItems(band, 0, left, sheet_.standard);

        const double x = width_ / 2;
        double right = top;
        band.Text(QRectF(x, right, width_ / 2, kLine), QStringLiteral("Profil de crise :"),
                  heading);
        right += kLine;
        Pair(band, x, right, labelWidth, valueWidth, QStringLiteral("Statut :"),
             UserReportTexts::CrisisStatus(sheet_.crisisStatus));
        // The items of the crisis profile appear only for status 1; otherwise the column ends
        // after its "Interdit" line.
        if (!sheet_.crisisStatus.isNull() && sheet_.crisisStatus.toInt() == 1)
            ProfileItems(band, x, right, sheet_.crisis);
        // The longer column sets the height. A standard profile without indented lines ends at 3 +
        // 5 × 5 = 28 and a forbidden crisis profile at 3 + 2 × 5 = 13, which gives 30.
        band.height = qMax(left, right) + 2;
    }

    void MiscellaneousBands() {
        TitleBand(QStringLiteral("Informations diverses"));
        // The height is fixed at 17, for the three lines of the left column and a margin of 2; a
        // fourth line in a column would need more.
        ReportBand& band = document_.AddBand(ReportBandKind::Detail, 3 * kLine + 2);
        const double labelWidth = 40;
        const double valueWidth = width_ / 2 - labelWidth - 2;
        double left = 0;
        // Fields 0 to 2 go left, 3 and 4 right. Captions and values are paired by index, so both
        // need five entries.
        for (int i = 0; i < 3; ++i)
            Pair(band, 0, left, labelWidth, valueWidth,
                 sheet_.freeFieldCaptions[i] + QStringLiteral(" :"), sheet_.freeFields[i]);
        double right = 0;
        for (int i = 3; i < 5; ++i)
            Pair(band, width_ / 2, right, labelWidth, valueWidth,
                 sheet_.freeFieldCaptions[i] + QStringLiteral(" :"), sheet_.freeFields[i]);
    }

    const UserSheet& sheet_;
    ReportDocument document_;
    double width_ = 0;
    ReportStyle label_;
    ReportStyle value_;
    ReportStyle title_;
};

} // namespace

ReportDocument UserSheetReport::Build(const UserSheet& sheet) {
    // The temporary builder lives until the end of this statement, and the document is returned by
    // value, so nothing refers to the builder or the sheet's reference afterwards.
    return SheetBuilder(sheet).Build();
}

QString UserSheetReport::IdentifierNumber(const UserSheetIdentifier& identifier) {
    // A personal code is never printed: the user editor masks it too.
    if (!identifier.type.isNull() && identifier.type.toInt() == kPersonalCode)
        return QString(identifier.number.size(), QLatin1Char('*'));
    return identifier.number;
}

} // namespace tess
