// The documents as they were drawn before PdfCanvas: QPdfWriter and QPainter, kept only so that
// bench_print can time the two engines side by side on the same layout.

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <memory>

#include "assets.h"
#include "models/db.h"
#include "table_document.h"

namespace print {

namespace {

// The faces of the documents, with the vendored Noto faces as explicit fallbacks.
struct DocumentFonts {
    QFont body;       // Liberation Sans 12 pt (Helvetica metrics)
    QFont bold;       // Liberation Sans Bold 12 pt: header cells
    QFont title;      // Playfair Display Regular 22 pt (Liberation Sans when it is missing)
    QFont teamTitle;  // Liberation Sans Bold 20 pt
};

// Page geometry in points.
constexpr double kPageMargin = 20;
constexpr double kTopGap = 20;
constexpr double kSectionGapAbove = 5;
constexpr double kGapAboveTable = 20;
constexpr double kTableInset = 20;
constexpr double kCellInset = 8;
constexpr double kRuleWidth = 0.5;
const QColor kHeaderRowColour(238, 238, 238);

// The writer works at 72 dots per inch, so that one device unit is one point and the whole
// layout is done in points.
constexpr int kResolution = 72;

const char* const kMalayalamFamily = "Noto Sans Malayalam";
const char* const kArabicFamily = "Noto Sans Arabic";

QFont documentFont(const QString& primary, int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(
        {primary, QString::fromLatin1(kMalayalamFamily), QString::fromLatin1(kArabicFamily)});
    // Sizes in pixels of a 72 dpi device are sizes in points, whatever device measures the text.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyle(QFont::StyleNormal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

DocumentFonts makeFonts() {
    loadAppFonts();
    const QString body = QString::fromLatin1(kDocumentFontFamily);
    // The title face is compiled in; should it ever be missing the Helvetica-metric face takes
    // its place, as the documents promise.
    const QString title = QFontDatabase::hasFamily(QString::fromLatin1(kTitleFontFamily))
                              ? QString::fromLatin1(kTitleFontFamily)
                              : body;
    return DocumentFonts{
        documentFont(body, 12, QFont::Normal),
        documentFont(body, 12, QFont::Bold),
        documentFont(title, 22, QFont::Normal),
        documentFont(body, 20, QFont::Bold),
    };
}

// A text laid out in a given width: wrapped at word boundaries (anywhere when a word is wider
// than the width), aligned left or centred. The layout is kept for drawing.
class TextBox {
public:
    TextBox(const QString& text, const QFont& font, Qt::Alignment alignment) : font_(font) {
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout_.setText(shown);
        layout_.setFont(font);
        QTextOption option(alignment | Qt::AlignAbsolute);
        // Left-to-right paragraphs: a right-to-left name is shaped and ordered as such within
        // its run, and the cell still reads from the left like every other cell.
        option.setTextDirection(Qt::LeftToRight);
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        layout_.setCacheEnabled(true);
    }

    // The width of the text on one line (its widest line when it holds line breaks).
    double naturalWidth() {
        if (natural_ < 0) {
            if (layout_.text().isEmpty()) {
                natural_ = 0;
            } else {
                layout_.beginLayout();
                double widest = 0;
                for (QTextLine line = layout_.createLine(); line.isValid();
                     line = layout_.createLine()) {
                    line.setLineWidth(1e9);
                    widest = std::max(widest, line.naturalTextWidth());
                }
                layout_.endLayout();
                natural_ = widest;
                width_ = -1;
            }
        }
        return natural_;
    }

    // Lays the text out in `width` and returns its height.
    //
    // Every line is as tall as a line of the primary face and has its baseline where that face
    // puts it: a line set partly in a fallback face (Malayalam, Arabic), whose ascent and descent
    // are larger, would otherwise be taller and sit lower than its neighbours. Marks of the
    // fallback face that reach beyond the line stand in the cell's inset. So only a text that
    // wraps makes its cell taller.
    double fit(double width) {
        if (width == width_) return height_;
        width_ = width;
        const QFontMetricsF metrics(font_);
        const double lineHeight = metrics.ascent() + metrics.descent();
        double y = 0;
        layout_.beginLayout();
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y + metrics.ascent() - line.ascent()));
            y += lineHeight;
        }
        layout_.endLayout();
        height_ = y > 0 ? y : lineHeight;
        return height_;
    }

    void draw(QPainter& painter, QPointF topLeft) const { layout_.draw(&painter, topLeft); }

private:
    QFont font_;
    QTextLayout layout_;
    double natural_ = -1;
    double width_ = -1;
    double height_ = 0;
};

// One row of the table: its cells and, once the columns are known, its height.
struct TableRow {
    std::vector<std::unique_ptr<TextBox>> cells;
    double height = 0;

    TableRow(const QStringList& texts, const QFont& font, int columns) {
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            cells.push_back(std::make_unique<TextBox>(c < texts.size() ? texts[c] : QString(), font,
                                                      Qt::AlignLeft));
        }
    }

    double fit(const std::vector<double>& widths) {
        double tallest = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            tallest = std::max(tallest, cells[c]->fit(std::max(0.0, widths[c] - 2 * kCellInset)));
        }
        height = tallest + 2 * kCellInset;
        return height;
    }
};

// One page as planned: its title, its rows and the column widths of its run.
struct PagePlan {
    QString title;
    int firstRow = 0;
    int rowCount = 0;
    std::vector<double> columnWidths;
};

class Layout {
public:
    Layout(const PageFormat& format, const TableDocument& document, const DocumentFonts& fonts,
           const QImage& image)
        : document_(document),
          fonts_(fonts),
          pageWidth_(format.width),
          pageHeight_(format.height),
          contentWidth_(format.width - 2 * kPageMargin),
          tableWidth_(contentWidth_ - 2 * kTableInset),
          imageHeight_(image.isNull() || image.width() == 0
                           ? 0
                           : contentWidth_ * image.height() / image.width()),
          header_(document.columns, fonts.bold, static_cast<int>(document.columns.size())) {
        const int columns = static_cast<int>(document.columns.size());
        rows_.reserve(document.rows.size());
        for (const QStringList& row : document.rows) rows_.emplace_back(row, fonts.body, columns);
        if (document.sectionLine) {
            section_ =
                std::make_unique<TextBox>(*document.sectionLine, fonts.body, Qt::AlignHCenter);
            section_->fit(contentWidth_);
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

    void paint(QPainter& painter, const PagePlan& page, const QImage& image) {
        double y = kPageMargin + kTopGap;
        if (!image.isNull()) {
            painter.drawImage(QRectF(kPageMargin, y, contentWidth_, imageHeight_), image);
        }
        y += imageHeight_;
        const auto title = titleBox(page.title);
        title->draw(painter, QPointF(kPageMargin, y));
        y += title->fit(contentWidth_);
        if (section_) {
            y += kSectionGapAbove;
            section_->draw(painter, QPointF(kPageMargin, y));
            y += section_->fit(contentWidth_) + kGapAboveTable;
        } else {
            y += kGapAboveTable;
        }
        paintTable(painter, page, y);
    }

private:
    std::unique_ptr<TextBox> titleBox(const QString& text) const {
        auto box = std::make_unique<TextBox>(
            text, document_.useTeamTitle ? fonts_.teamTitle : fonts_.title, Qt::AlignHCenter);
        box->fit(contentWidth_);
        return box;
    }

    // Where the table begins on a page with this title.
    double tableTop(const QString& title) const {
        double y = kPageMargin + kTopGap + imageHeight_ + titleBox(title)->fit(contentWidth_);
        if (section_) y += kSectionGapAbove + section_->fit(contentWidth_);
        return y + kGapAboveTable;
    }

    // Each column gets a share of the table's width in proportion to the widest content of the
    // run's rows (header cell included), insets counted.
    std::vector<double> columnWidths(int first, int count) {
        const std::size_t columns = header_.cells.size();
        std::vector<double> natural(columns, 0);
        auto widen = [&](TableRow& row) {
            for (std::size_t c = 0; c < columns; ++c) {
                natural[c] = std::max(natural[c], row.cells[c]->naturalWidth() + 2 * kCellInset);
            }
        };
        widen(header_);
        for (int r = first; r < first + count; ++r) widen(rows_[r]);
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

    // Plans the runs, one page each, from the first on for as long as they fit; returns how many
    // were planned. A run without rows always fits: its page holds the header row alone.
    std::size_t keptRuns(bool numbered, std::vector<PagePlan>& pages) {
        int first = 0;
        for (std::size_t i = 0; i < document_.runs.size(); ++i) {
            const int run = document_.runs[i];
            PagePlan page;
            page.title = titleOf(numbered, pages.size());
            page.firstRow = first;
            page.rowCount = run;
            page.columnWidths = columnWidths(first, run);
            double y = tableTop(page.title) + header_.fit(page.columnWidths);
            for (int r = first; r < first + run; ++r) y += rows_[r].fit(page.columnWidths);
            if (run > 0 && y > bottom()) return i;
            pages.push_back(std::move(page));
            first += run;
        }
        return document_.runs.size();
    }

    // Lays the rows from `first` to the last on numbered pages, each holding as many rows as fit
    // and at least one, so that a row taller than a page is still printed. The columns share the
    // width by the widest content of all these rows, alike on every page.
    void fillPages(int first, std::vector<PagePlan>& pages) {
        const int end = static_cast<int>(rows_.size());
        if (first >= end) return;
        const std::vector<double> widths = columnWidths(first, end - first);
        const double headerHeight = header_.fit(widths);
        for (int r = first; r < end; ++r) rows_[r].fit(widths);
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
            page.rowCount = next - page.firstRow;
            pages.push_back(std::move(page));
        }
    }

    void paintTable(QPainter& painter, const PagePlan& page, double top) {
        const double left = kPageMargin + kTableInset;
        const double right = left + tableWidth_;
        std::vector<double> rowEdges{top};

        auto paintRow = [&](TableRow& row, double y) {
            row.fit(page.columnWidths);
            double x = left;
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                row.cells[c]->draw(painter, QPointF(x + kCellInset, y + kCellInset));
                x += page.columnWidths[c];
            }
            return y + row.height;
        };

        header_.fit(page.columnWidths);
        painter.fillRect(QRectF(left, top, tableWidth_, header_.height), kHeaderRowColour);
        double y = paintRow(header_, top);
        rowEdges.push_back(y);
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            y = paintRow(rows_[r], y);
            rowEdges.push_back(y);
        }

        QPen rule(Qt::black, kRuleWidth);
        rule.setCapStyle(Qt::SquareCap);
        rule.setJoinStyle(Qt::MiterJoin);
        painter.setPen(rule);
        painter.setBrush(Qt::NoBrush);
        for (double edge : rowEdges) painter.drawLine(QPointF(left, edge), QPointF(right, edge));
        double x = left;
        painter.drawLine(QPointF(x, top), QPointF(x, y));
        for (double w : page.columnWidths) {
            x += w;
            painter.drawLine(QPointF(x, top), QPointF(x, y));
        }
    }

    const TableDocument& document_;
    const DocumentFonts& fonts_;
    double pageWidth_;
    double pageHeight_;
    double contentWidth_;
    double tableWidth_;
    double imageHeight_;
    TableRow header_;
    std::vector<TableRow> rows_;
    std::unique_ptr<TextBox> section_;
};

QPageLayout pageLayout(const PageFormat& format) {
    // A page wider than high is the landscape form of its portrait size.
    const bool landscape = format.width > format.height;
    const QSizeF portrait =
        landscape ? QSizeF(format.height, format.width) : QSizeF(format.width, format.height);
    return QPageLayout(QPageSize(portrait, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

const DocumentFonts& documentFonts() {
    static const DocumentFonts fonts = makeFonts();
    return fonts;
}

// Lays the document out for the format and draws its pages on `device`, whose page size the
// caller has set. The layout is in points; the painter is scaled to the device's resolution, so
// that a printer receives the same vector drawing as the PDF writer at 72 dots per inch.
bool paintTableDocument(QPagedPaintDevice& device, const PageFormat& format,
                        const TableDocument& document, const QImage& image) {
    Layout layout(format, document, documentFonts(), image);
    const std::vector<PagePlan> pages = layout.plan();
    QPainter painter(&device);
    if (!painter.isActive()) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(device.logicalDpiX() / double(kResolution),
                  device.logicalDpiY() / double(kResolution));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        layout.paint(painter, pages[i], image);
    }
    return painter.end();
}

}  // namespace

Document writeTableDocumentWithQt(const PageFormat& format, const TableDocument& document) {
    if (!(format.width > 2 * (kPageMargin + kTableInset)) || !(format.height > 2 * kPageMargin)) {
        return Document{{},
                        QStringLiteral("The page format %1 x %2 pt is too small")
                            .arg(format.width)
                            .arg(format.height)};
    }
    const QImage* image = headerImage();
    if (!image) return Document{{}, headerImageError()};

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("Zelvari Software"));
        writer.setTitle(document.title);
        writer.setPageLayout(pageLayout(format));
        if (!paintTableDocument(writer, format, document, *image))
            return Document{{}, QStringLiteral("The PDF cannot be written")};
    }
    return Document{bytes, {}};
}

}  // namespace print
