/*
 * Turns a document's bands into pages of items at absolute positions, in one pass with a cursor
 * that moves down the page. The constructor sets the header and footer bands aside; Run then
 * places the others, and StartPage and EndPage put the repeated bands around them. Place is the
 * single step that shifts items, fills in fields and moves the cursor.
 */
#include "workstation/reports/ReportLayout.h"

namespace tess {

namespace {

// Keeps a reference to the document and pointers into its bands, so the document must stay alive
// and unchanged until Run returns. Run adds to `pages_`, so a maker serves once.
class PageMaker {
public:
    PageMaker(const ReportDocument& document, const QDateTime& printedAt)
        : document_(document), printedAt_(printedAt) {
        for (const ReportBand& band : document.bands) {
            if (band.kind == ReportBandKind::PageHeader)
                headers_.append(&band);
            else if (band.kind == ReportBandKind::PageFooter) {
                footers_.append(&band);
                // Summed before any band is placed, because Bottom needs the full footer height
                // from the first page on.
                footerHeight_ += band.height;
            }
        }
    }

    QList<ReportPage> Run() {
        bool headersPlaced = false;
        for (const ReportBand& band : document_.bands) {
            if (band.kind == ReportBandKind::PageHeader || band.kind == ReportBandKind::PageFooter)
                continue;
            if (pages_.isEmpty())
                StartPage(false);
            // The headers wait for the first band that is not a title, which leaves the titles
            // above them.
            if (band.kind != ReportBandKind::Title && !headersPlaced) {
                PlaceHeaders();
                headersPlaced = true;
            }
            // A band that does not fit goes to the next page, unless nothing but the page
            // headers stands on this one (it would not fit on any page then).
            if (y_ + band.height > Bottom() && y_ > bodyTop_ + 1e-9) {
                EndPage();
                StartPage(true);
                // Titles alone can fill a page; the new page then already has its headers, and
                // they must not be placed twice.
                headersPlaced = true;
            }
            Place(band);
        }
        if (pages_.isEmpty())
            StartPage(false);
        if (!headersPlaced)
            PlaceHeaders();
        EndPage();
        return pages_;
    }

private:
    double Bottom() const { return document_.PageHeight() - document_.margin - footerHeight_; }

    void StartPage(bool withHeaders) {
        pages_.append(ReportPage());
        y_ = document_.margin;
        bodyTop_ = y_;
        if (withHeaders)
            PlaceHeaders();
    }

    void PlaceHeaders() {
        for (const ReportBand* header : headers_)
            Place(*header);
        // The mark for "nothing but headers here". On the first page it lies below any titles
        // placed before the headers.
        bodyTop_ = y_;
    }

    void EndPage() {
        // Jumps to the reserved strip, so the footers sit at the same height on a half-empty page.
        y_ = Bottom();
        for (const ReportBand* footer : footers_)
            Place(*footer);
    }

    void Place(const ReportBand& band) {
        // The page is appended before anything is placed on it, so the count is its number,
        // starting at 1.
        const int pageNumber = static_cast<int>(pages_.size());
        // Works on a copy: a header or footer item is placed again on later pages and needs its
        // original position and text.
        for (ReportItem item : band.items) {
            item.rect.translate(document_.margin, y_);
            switch (item.field) {
            case ReportField::PageNumber:
                item.text += QString::number(pageNumber);
                break;
            case ReportField::PrintDateTime:
                item.text += ReportLayout::DateTimeText(printedAt_);
                break;
            case ReportField::None:
                break;
            }
            item.field = ReportField::None;
            pages_.last().items.append(item);
        }
        y_ += band.height;
    }

    const ReportDocument& document_;
    QDateTime printedAt_;
    QList<const ReportBand*> headers_;
    QList<const ReportBand*> footers_;
    double footerHeight_ = 0;
    QList<ReportPage> pages_;
    double y_ = 0;
    double bodyTop_ = 0;
};

} // namespace

QStringList ReportPage::Texts() const {
    QStringList texts;
    for (const ReportItem& item : items)
        if (item.kind == ReportItem::Kind::Text)
            texts << item.text;
    return texts;
}

QList<ReportPage> ReportLayout::Lay(const ReportDocument& document, const QDateTime& printedAt) {
    return PageMaker(document, printedAt).Run();
}

QStringList ReportLayout::Texts(const QList<ReportPage>& pages) {
    QStringList texts;
    for (const ReportPage& page : pages)
        texts << page.Texts();
    return texts;
}

QString ReportLayout::DateTimeText(const QDateTime& value) {
    return value.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace tess
