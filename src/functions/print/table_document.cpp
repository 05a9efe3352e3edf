#include "table_document.h"

#include <QGuiApplication>
#include <cmath>
#include <limits>
#include <memory>

#include "assets.h"
#include "functions/print/pdf_canvas.h"
#include "functions/text.h"
#include "models/db.h"

namespace print {

namespace {

// Page geometry in points.
constexpr double kPageMargin = 20;
constexpr double kTopGap = 20;
constexpr double kSectionGapAbove = 5;
constexpr double kGapAboveTable = 20;
constexpr double kGapAboveFootnote = 10;
constexpr double kGapUnderLead = 10;
constexpr double kTableInset = 20;
constexpr double kCellInset = 8;
constexpr double kRuleWidth = 0.5;
const QColor kHeaderRowColour(238, 238, 238);

// Fewest rows left alone on the last of the filled pages when rows can be moved to it.
constexpr int kFewestLastRows = 3;

TextStyle bodyStyle(bool bold = false, Align align = Align::Left) {
    TextStyle style;
    style.bold = bold;
    style.align = align;
    return style;
}

TextStyle titleStyle(bool teamTitle) {
    TextStyle style;
    style.align = Align::Centre;
    if (teamTitle) {
        style.size = 20;
        style.bold = true;
    } else {
        style.face = Face::Title;
        style.size = 22;
    }
    return style;
}

// One row of the table: its cells and, once the columns are known, its height.
struct TableRow {
    std::vector<TextBlock> cells;
    double height = 0;

    // Each text cut to `longest` characters at most (with an ellipsis), so that a text from the
    // server longer than any page can show costs no more to lay out than one that fills it.
    TableRow(const QStringList& texts, const TextStyle& style, int columns, qsizetype longest) {
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c)
            cells.emplace_back(capped(c < texts.size() ? texts[c] : QString(), longest), style);
    }

    // Lays the cells out in the column widths; a cell taller than `room` (the most a page holds
    // under its header row) keeps the lines that fit and ends with an ellipsis.
    double fit(const std::vector<double>& widths, double room) {
        double tallest = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            TextBlock& cell = cells[c];
            const double width = std::max(0.0, widths[c] - 2 * kCellInset);
            if (room < kUnbounded) cell.cutToArea(width, room - 2 * kCellInset);
            double high = cell.fit(width);
            if (high + 2 * kCellInset > room) {
                cell.cutAfterLines(
                    std::max(1, int((room - 2 * kCellInset) / cell.lineHeight() + 1e-9)));
                high = cell.fit(width);
            }
            tallest = std::max(tallest, high);
        }
        height = tallest + 2 * kCellInset;
        return height;
    }

    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    static QString capped(const QString& text, qsizetype longest) {
        if (text.size() <= longest) return text;
        qsizetype cut = longest;
        if (text[cut - 1].isHighSurrogate()) --cut;
        return text.left(cut) + QChar(0x2026);
    }
};

constexpr double kUnbounded = TableRow::kUnbounded;

// The most characters of a body cell that a page of this size can show: as many lines as the
// page is high, each as long as the table is wide in the narrowest letter of the body face
// (0.19 em), twice over for the marks that take no room of their own.
qsizetype longestCellText(double contentHeight, double tableWidth) {
    const TextStyle style;
    const double line = 0.925 * style.size;  // Helvetica's line, as TextBlock sets it
    const double lines = std::ceil(contentHeight / line) + 1;
    const double perLine = std::ceil(tableWidth / (0.19 * style.size)) + 1;
    return qsizetype(2 * lines * perLine);
}

// One page as planned: its title, its rows and the column widths of its run.
struct PagePlan {
    QString title;
    int firstRow = 0;
    int rowCount = 0;
    std::vector<double> columnWidths;
};

class Layout {
public:
    Layout(const PageFormat& format, const TableDocument& document, const QImage& image)
        : document_(document),
          pageWidth_(format.width),
          pageHeight_(format.height),
          contentWidth_(format.width - 2 * kPageMargin),
          tableWidth_(contentWidth_ - 2 * kTableInset),
          imageHeight_(image.isNull() || image.width() == 0
                           ? 0
                           : contentWidth_ * image.height() / image.width()),
          header_(document.columns, bodyStyle(true), static_cast<int>(document.columns.size()),
                  longestCellText(format.height - 2 * kPageMargin, tableWidth_)) {
        const int columns = static_cast<int>(document.columns.size());
        const qsizetype longest = longestCellText(format.height - 2 * kPageMargin, tableWidth_);
        rows_.reserve(document.rows.size());
        for (const QStringList& row : document.rows)
            rows_.emplace_back(row, bodyStyle(), columns, longest);
        if (document.sectionLine) {
            section_ =
                std::make_unique<TextBlock>(*document.sectionLine, bodyStyle(false, Align::Centre));
            section_->fit(contentWidth_);
        }
        if (document.lead) {
            lead_ = std::make_unique<TextBlock>(*document.lead, bodyStyle(false, Align::Centre));
            lead_->fit(contentWidth_);
        }
        if (document.footnote) {
            footnote_ = std::make_unique<TextBlock>(*document.footnote, bodyStyle());
            footnoteHeight_ = kGapAboveFootnote + footnote_->fit(tableWidth_);
        }
    }

    // Which rows go on which page.
    //
    // Each of the document's runs begins a page, titled by the document's numbering rule, as long
    // as every run fits on its page. When one does not, the runs before it stay as they are and
    // all rows from that run on are laid out again, each page holding as many rows as fit, so
    // that no page but the last is left with a handful of rows; then every page is numbered.
    std::vector<PagePlan> plan() {
        const bool numbered = static_cast<int>(document_.runs.size()) > document_.unnumberedPages;
        std::vector<PagePlan> pages;
        if (keptRuns(numbered, pages) == document_.runs.size()) return pages;
        pages.clear();
        const std::size_t kept = keptRuns(true, pages);
        int first = 0;
        for (std::size_t i = 0; i < kept; ++i) first += document_.runs[i];
        fillPages(first, pages);
        return pages;
    }

    void draw(PdfCanvas& canvas, const PagePlan& page, const QImage& image, bool last) {
        canvas.beginPage(pageWidth_, pageHeight_);
        double y = kPageMargin + kTopGap;
        if (!image.isNull())
            canvas.drawImage(QRectF(kPageMargin, y, contentWidth_, imageHeight_), image);
        y += imageHeight_;
        TextBlock title = titleBlock(page.title);
        canvas.beginTag(Tag::Heading);
        canvas.drawText(title, QPointF(kPageMargin, y));
        canvas.endTag(Tag::Heading);
        y += title.fit(contentWidth_);
        if (section_) {
            y += kSectionGapAbove;
            canvas.beginTag(Tag::Paragraph);
            canvas.drawText(*section_, QPointF(kPageMargin, y));
            canvas.endTag(Tag::Paragraph);
            y += section_->fit(contentWidth_);
        }
        y += kGapAboveTable;
        if (lead_) {
            canvas.beginTag(Tag::Paragraph);
            canvas.drawText(*lead_, QPointF(kPageMargin, y));
            canvas.endTag(Tag::Paragraph);
            y += lead_->fit(contentWidth_) + kGapUnderLead;
        }
        y = drawTable(canvas, page, y);
        if (last && footnote_) {
            canvas.beginTag(Tag::Paragraph);
            canvas.drawText(*footnote_, QPointF(kPageMargin + kTableInset, y + kGapAboveFootnote));
            canvas.endTag(Tag::Paragraph);
        }
    }

private:
    TextBlock titleBlock(const QString& text) const {
        TextBlock block(text, titleStyle(document_.useTeamTitle));
        block.fit(contentWidth_);
        return block;
    }

    // Where the table begins on a page with this title.
    double tableTop(const QString& title) const {
        double y = kPageMargin + kTopGap + imageHeight_ + titleBlock(title).fit(contentWidth_);
        if (section_) y += kSectionGapAbove + section_->fit(contentWidth_);
        if (lead_) y += lead_->fit(contentWidth_) + kGapUnderLead;
        return y + kGapAboveTable;
    }

    // Each column gets a share of the table's width in proportion to the widest content of the
    // run's rows (header cell included), insets counted. A content wider than the table wraps
    // however wide its column is: it counts as the room the other columns leave (at least half
    // the table), so that one very long text does not squeeze every other column down to a
    // letter.
    std::vector<double> columnWidths(int first, int count) {
        const std::size_t columns = header_.cells.size();
        std::vector<double> natural(columns, 0);
        auto widen = [&](const TableRow& row) {
            for (std::size_t c = 0; c < columns; ++c)
                natural[c] = std::max(natural[c], row.cells[c].naturalWidth() + 2 * kCellInset);
        };
        widen(header_);
        for (int r = first; r < first + count; ++r) widen(rows_[r]);
        double others = 0;
        for (double w : natural) others += w <= tableWidth_ ? w : 0;
        for (double& w : natural)
            if (w > tableWidth_) w = std::max(tableWidth_ - others, tableWidth_ / 2);
        double sum = 0;
        for (double w : natural) sum += w;
        std::vector<double> widths(columns, columns ? tableWidth_ / columns : 0);
        if (sum > 0) {
            for (std::size_t c = 0; c < columns; ++c) widths[c] = natural[c] * tableWidth_ / sum;
        }
        return widths;
    }

    QString titleOf(bool numbered, std::size_t index) const {
        return numbered ? document_.title + QStringLiteral(" - Page ") + QString::number(index + 1)
                        : document_.title;
    }

    double bottom() const { return pageHeight_ - kPageMargin; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

    // Plans the runs, one page each, from the first on for as long as they fit; returns how many
    // were planned. A run without rows always fits: its page holds the header row alone. The
    // last run's page also holds the footnote.
    std::size_t keptRuns(bool numbered, std::vector<PagePlan>& pages) {
        int first = 0;
        for (std::size_t i = 0; i < document_.runs.size(); ++i) {
            const int run = document_.runs[i];
            PagePlan page;
            page.title = titleOf(numbered, pages.size());
            page.firstRow = first;
            page.rowCount = run;
            page.columnWidths = columnWidths(first, run);
            double y = tableTop(page.title) + header_.fit(page.columnWidths, kUnbounded);
            const double room = bottom() - y;
            for (int r = first; r < first + run; ++r) y += rows_[r].fit(page.columnWidths, room);
            if (first + run == rowCount()) y += footnoteHeight_;
            if (run > 0 && y > bottom()) return i;
            pages.push_back(std::move(page));
            first += run;
        }
        return document_.runs.size();
    }

    // Lays the rows from `first` to the last on numbered pages, each holding as many rows as fit
    // and at least one, so that a row taller than a page is still printed. The columns share the
    // width by the widest content of all these rows, alike on every page. The last page keeps
    // room for the footnote and, where the page before can spare them, at least
    // kFewestLastRows rows.
    void fillPages(int first, std::vector<PagePlan>& pages) {
        const int end = rowCount();
        if (first >= end) return;
        const std::vector<double> widths = columnWidths(first, end - first);
        const double headerHeight = header_.fit(widths, kUnbounded);
        // The room under the header row of the page with the tallest title.
        double room = kUnbounded;
        for (std::size_t n = pages.size(); n < pages.size() + 2; ++n)
            room = std::min(room, bottom() - tableTop(titleOf(true, n)) - headerHeight);
        for (int r = first; r < end; ++r) rows_[r].fit(widths, room);
        const std::size_t firstFilled = pages.size();
        int next = first;
        while (next < end) {
            PagePlan page;
            page.title = titleOf(true, pages.size());
            page.firstRow = next;
            page.columnWidths = widths;
            double y = tableTop(page.title) + headerHeight;
            while (next < end && (next == page.firstRow || y + rows_[next].height <= bottom())) {
                y += rows_[next].height;
                ++next;
            }
            // The footnote goes under the last row: when it does not fit, the page gives up its
            // last row to a further page.
            if (next == end && footnote_ && y + footnoteHeight_ > bottom() &&
                next - page.firstRow > 1) {
                --next;
            }
            page.rowCount = next - page.firstRow;
            pages.push_back(std::move(page));
        }
        balanceLastPage(pages, firstFilled);
    }

    // Moves rows from the page before the last to the last while the last holds fewer than
    // kFewestLastRows and the page before keeps at least as many.
    void balanceLastPage(std::vector<PagePlan>& pages, std::size_t firstFilled) {
        if (pages.size() < firstFilled + 2) return;
        PagePlan& before = pages[pages.size() - 2];
        PagePlan& last = pages.back();
        const int missing = kFewestLastRows - last.rowCount;
        if (missing <= 0 || before.rowCount - missing < kFewestLastRows) return;
        before.rowCount -= missing;
        last.firstRow -= missing;
        last.rowCount += missing;
        // The moved rows fit: every row of the last page but the first stood on a fuller page.
        double y = tableTop(last.title) + header_.height + footnoteHeight_;
        for (int r = last.firstRow; r < last.firstRow + last.rowCount; ++r) y += rows_[r].height;
        if (y > bottom()) {
            before.rowCount += missing;
            last.firstRow += missing;
            last.rowCount -= missing;
        }
    }

    // Draws the header row and the page's rows with their rules; returns the table's bottom.
    double drawTable(PdfCanvas& canvas, const PagePlan& page, double top) {
        const double left = kPageMargin + kTableInset;
        const double right = left + tableWidth_;
        std::vector<double> rowEdges{top};

        auto drawRow = [&](TableRow& row, double y, Tag cellTag) {
            row.fit(page.columnWidths, kUnbounded);
            canvas.beginTag(Tag::TableRow);
            double x = left;
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                canvas.beginTag(cellTag);
                canvas.drawText(row.cells[c], QPointF(x + kCellInset, y + kCellInset));
                canvas.endTag(cellTag);
                x += page.columnWidths[c];
            }
            canvas.endTag(Tag::TableRow);
            return y + row.height;
        };

        header_.fit(page.columnWidths, kUnbounded);
        canvas.fillRect(QRectF(left, top, tableWidth_, header_.height), kHeaderRowColour);
        canvas.beginTag(Tag::Table);
        double y = drawRow(header_, top, Tag::TableHeader);
        rowEdges.push_back(y);
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            y = drawRow(rows_[r], y, Tag::TableCell);
            rowEdges.push_back(y);
        }
        canvas.endTag(Tag::Table);

        for (double edge : rowEdges)
            canvas.drawLine(QPointF(left, edge), QPointF(right, edge), kRuleWidth);
        double x = left;
        canvas.drawLine(QPointF(x, top), QPointF(x, y), kRuleWidth);
        for (double w : page.columnWidths) {
            x += w;
            canvas.drawLine(QPointF(x, top), QPointF(x, y), kRuleWidth);
        }
        return y;
    }

    const TableDocument& document_;
    double pageWidth_;
    double pageHeight_;
    double contentWidth_;
    double tableWidth_;
    double imageHeight_;
    TableRow header_;
    std::vector<TableRow> rows_;
    std::unique_ptr<TextBlock> section_;
    std::unique_ptr<TextBlock> lead_;
    std::unique_ptr<TextBlock> footnote_;
    double footnoteHeight_ = 0;
};

}  // namespace

const QImage* headerImage() {
    static QImage image;
    if (image.isNull()) {
        QImage loaded(QString::fromLatin1(kHeaderImagePath));
        if (loaded.isNull()) return nullptr;
        // The PDF surface reads 32-bit pixels; convert once instead of once per document.
        image = loaded.convertToFormat(
            loaded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    return &image;
}

QString headerImageError() {
    return QStringLiteral("The header image %1 cannot be loaded")
        .arg(QString::fromLatin1(kHeaderImagePath));
}

QString environmentError(bool needsBoxes) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("Documents can only be built inside a running application");
    if (needsBoxes &&
        (!DB::program || !DB::students || !DB::programList || !DB::campus || !DB::rankPoint))
        return QStringLiteral("The boxes are not open");
    return {};
}

Document writeTableDocument(const PageFormat& format, const TableDocument& document) {
    if (!(format.width > 2 * (kPageMargin + kTableInset)) || !(format.height > 2 * kPageMargin)) {
        return Document{{},
                        QStringLiteral("The page format %1 x %2 pt is too small")
                            .arg(format.width)
                            .arg(format.height)};
    }
    const QImage* image = headerImage();
    if (!image) return Document{{}, headerImageError()};

    Layout layout(format, document, *image);
    const std::vector<PagePlan> pages = layout.plan();
    DocumentInfo info;
    info.title = document.name.isEmpty() ? document.title : document.name;
    info.subject = document.subject;
    PdfCanvas canvas(info);
    for (std::size_t i = 0; i < pages.size(); ++i)
        layout.draw(canvas, pages[i], *image, i + 1 == pages.size());
    QByteArray bytes = canvas.finish();
    if (bytes.isEmpty()) return Document{{}, canvas.error()};
    Document built{std::move(bytes), {}};
    built.name = info.title;
    built.pages = static_cast<int>(pages.size());
    return built;
}

DocumentWriter tableWriter(const PageFormat& format, TableDocument document) {
    return
        [format, document = std::move(document)] { return writeTableDocument(format, document); };
}

DocumentWriter failedWriter(const QString& error) {
    return [error] { return Document{{}, error}; };
}

QString capitalised(const QString& text) {
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

QString programLabel(const ProgramObj& program, bool shared) {
    const QString name = programTitle(program.name, program.id, shared);
    return program.section.isEmpty()
               ? name
               : name + QStringLiteral(" (") + getSection(program.section) + QLatin1Char(')');
}

QString keyText(const boxstore::Key& key) {
    return key.isInt() ? QString::number(key.asInt()) : QString::fromStdString(key.asText());
}

}  // namespace print
