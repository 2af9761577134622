// The report layer without a printer: bands laid onto A4 pages, the fields of each page, the
// font, and the pages painted into a PDF file.
#include "workstation/reports/ReportLayout.h"
#include "workstation/reports/ReportFont.h"
#include "workstation/reports/ReportPainter.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

const QDateTime kPrintedAt(QDate(2026, 12, 14), QTime(18, 30, 5));

// A title, a header, `rows` rows of 10 mm and a footer with the date and the page number.
ReportDocument Listing(int rows, QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    ReportDocument document;
    document.orientation = orientation;
    document.AddBand(ReportBandKind::Title, 20).Text(QRectF(0, 0, 190, 6), "Title");
    ReportBand& footer = document.AddBand(ReportBandKind::PageFooter, 8);
    footer.Line(0, 1, 190);
    footer.Field(QRectF(0, 2, 60, 5), "", ReportField::PrintDateTime);
    footer.Field(QRectF(130, 2, 60, 5), "Page ", ReportField::PageNumber);
    document.AddBand(ReportBandKind::PageHeader, 7).Text(QRectF(0, 0, 20, 6), "Header");
    for (int i = 1; i <= rows; ++i)
        document.AddBand(ReportBandKind::Detail, 10).Text(QRectF(0, 0, 20, 6), QString::number(i));
    return document;
}

// The page objects of a PDF file ("/Type /Page", not "/Type /Pages").
int PageCount(const QByteArray& pdf) {
    int count = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++count;
    return count;
}

double TopOf(const ReportPage& page, const QString& text) {
    for (const ReportItem& item : page.items)
        if (item.kind == ReportItem::Kind::Text && item.text == text)
            return item.rect.top();
    return -1;
}

TEST(ReportLayoutTest, TitleOnceHeadersAndFootersOnEveryPageRowsFlowInOrder) {
    // 297 - 2 x 10 margin - 8 footer = 269 mm: the first page holds the title, the header and
    // 24 rows (20 + 7 + 240 = 267), the others the header and 26 rows (7 + 260).
    const QList<ReportPage> pages = ReportLayout::Lay(Listing(60), kPrintedAt);
    ASSERT_EQ(pages.size(), 3);
    QStringList first{"Title", "Header"};
    for (int i = 1; i <= 24; ++i)
        first << QString::number(i);
    first << "14/12/2026 18:30:05"
          << "Page 1";
    EXPECT_EQ(pages[0].Texts(), first);
    EXPECT_EQ(pages[1].Texts().first(), "Header");
    EXPECT_EQ(pages[1].Texts()[1], "25");
    EXPECT_EQ(pages[1].Texts().last(), "Page 2");
    EXPECT_EQ(pages[2].Texts().mid(1, 10).first(), "51");
    EXPECT_EQ(pages[2].Texts().last(), "Page 3");

    // Margins of 10 mm; the footer sits at the bottom whatever the page holds.
    EXPECT_DOUBLE_EQ(TopOf(pages[0], "Title"), 10);
    EXPECT_DOUBLE_EQ(TopOf(pages[0], "Header"), 30);
    EXPECT_DOUBLE_EQ(TopOf(pages[0], "1"), 37);
    EXPECT_DOUBLE_EQ(TopOf(pages[1], "Header"), 10);
    EXPECT_DOUBLE_EQ(TopOf(pages[2], "Page 3"), 297 - 10 - 8 + 2);
    for (const ReportItem& item : pages[0].items)
        EXPECT_GE(item.rect.left(), 10);
}

TEST(ReportLayoutTest, LandscapePagesAreShorter) {
    // 210 - 20 - 8 = 182 mm: title, header and 15 rows on the first page.
    const QList<ReportPage> pages =
        ReportLayout::Lay(Listing(16, QPageLayout::Landscape), kPrintedAt);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].Texts(), (QStringList{"Header", "16", "14/12/2026 18:30:05", "Page 2"}));
    EXPECT_DOUBLE_EQ(TopOf(pages[1], "Page 2"), 210 - 10 - 8 + 2);
}

TEST(ReportLayoutTest, EmptyDocumentsAndOverTallBandsStillGiveWholePages) {
    const QList<ReportPage> none = ReportLayout::Lay(ReportDocument(), kPrintedAt);
    ASSERT_EQ(none.size(), 1);
    EXPECT_TRUE(none[0].items.isEmpty());

    // A band taller than a page stands on its own page instead of moving on for ever.
    ReportDocument document;
    document.AddBand(ReportBandKind::Detail, 10).Text(QRectF(0, 0, 10, 5), "a");
    document.AddBand(ReportBandKind::Detail, 400).Text(QRectF(0, 0, 10, 5), "tall");
    document.AddBand(ReportBandKind::Detail, 10).Text(QRectF(0, 0, 10, 5), "b");
    const QList<ReportPage> pages = ReportLayout::Lay(document, kPrintedAt);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[1].Texts(), QStringList{"tall"});
    EXPECT_EQ(pages[2].Texts(), QStringList{"b"});
}

TEST(ReportLayoutTest, HeadersFollowTheTitlesEvenWithoutRows) {
    const QList<ReportPage> pages = ReportLayout::Lay(Listing(0), kPrintedAt);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].Texts(), (QStringList{"Title", "Header", "14/12/2026 18:30:05", "Page 1"}));
}

TEST(ReportLayoutTest, TheFontIsArialOrItsMetricTwin) {
    const QString family = ReportFont::Family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(family)) << "install fonts-liberation2";
    const QFont font = ReportFont::Font(9, true, true);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9);
}

TEST(ReportLayoutTest, PagesAreWrittenAsPdf) {
    QTemporaryDir dir;
    ReportDocument document = Listing(60);
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    document.AddBand(ReportBandKind::Detail, 50).Picture(QRectF(0, 0, 48, 48), picture);
    const QString path = dir.filePath("listing.pdf");
    ASSERT_TRUE(ReportPainter::WritePdf(document, path, kPrintedAt));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(PageCount(pdf), 3);

    EXPECT_FALSE(ReportPainter::WritePdf(document, dir.filePath("missing/folder/x.pdf")));
}

} // namespace
} // namespace tess::test
