#pragma once
// The drawing surface of every printed document: pages of any size in PDF points, text shaped by
// Pango (HarfBuzz) in the vendored faces only, images, lines and rectangles, written by cairo's
// PDF surface. Each shaped cluster is written with the letters it stands for, so the file's text
// layer is exact in every script (Malayalam conjuncts, Arabic letters rather than presentation
// forms) and in logical order.
//
// Coordinates are points from the top left of the page. A canvas writes one document and is used
// from one thread; separate canvases may be used on separate threads at once.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

namespace print {

// The faces of the documents. Body is Liberation Sans (the metrics of Helvetica), Title is
// Playfair Display Regular (Liberation Sans when it cannot be loaded). Names in Malayalam or
// Arabic are set in the vendored Noto faces whatever the face asked for.
enum class Face { Body, Title };
enum class Align { Left, Centre, Right };

struct TextStyle {
    Face face = Face::Body;
    double size = 12;  // points
    bool bold = false;
    Align align = Align::Left;
    // Wrapped at word boundaries (anywhere inside a word wider than the box); otherwise one line
    // per line break of the text.
    bool wrap = true;
    QColor colour = Qt::black;
};

// A text laid out in one style, measured before it is drawn (tables size their columns by it).
//
// Every line is as tall as a line of the style's face (for the body face the line of Helvetica:
// 0.718 em above the baseline, 0.207 em below) and has its baseline where that face puts it, so
// a line in Malayalam or Arabic is as tall as a Latin one; their letters may reach a little
// beyond it, into the space around the text.
class TextBlock {
public:
    TextBlock(const QString& text, const TextStyle& style);
    TextBlock(TextBlock&&) noexcept;
    TextBlock& operator=(TextBlock&&) noexcept;
    ~TextBlock();

    // The width of the text on one line (its widest line when it holds line breaks).
    double naturalWidth() const;
    // Lays the text out in `width` (points) and returns its height: lines × lineHeight(), one
    // line for an empty text.
    double fit(double width);
    double lineHeight() const;
    int lineCount() const;  // after fit()
    // For a text taller than its box can show: keeps what the first `lines` lines hold at the
    // width last fitted, ends it with "…" on the last of them (at a character boundary, so a
    // conjunct is never split) and lays it out again. Nothing when the text has no more lines.
    void cutAfterLines(int lines);
    // Before fitting a long text into a box of `width` × `height`: cuts it (with "…") to half
    // again as many characters as the box holds at the text's average advance, so that laying
    // it out costs what the box shows, not what the text holds. Nothing for a text that fits.
    void cutToArea(double width, double height);
    const TextStyle& style() const;

private:
    friend class PdfCanvas;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What the file says about itself. Author and language have the documents' values.
struct DocumentInfo {
    QString title;
    QString subject;
    QString author = QStringLiteral("Zelvari Software");
    QString language = QStringLiteral("en");
    QDateTime created = QDateTime::currentDateTimeUtc();
};

// Structure of the page for readers of the file (screen readers read a table as a table). Tags
// nest: a Table holds TableRows, a row holds TableHeaders or TableCells.
enum class Tag { Heading, Paragraph, Figure, Table, TableRow, TableHeader, TableCell };

class PdfCanvas {
public:
    explicit PdfCanvas(const DocumentInfo& info);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // Starts a page (the first call, the first page) of this size; later drawing goes on it.
    void beginPage(double width, double height);

    // Draws a laid out text with its top left at `topLeft`; its lines are aligned by the style
    // within the width it was fitted to.
    void drawText(const TextBlock& text, QPointF topLeft);
    // Lays the text out in the box's width and draws it at the box's top. With `fit`, the size
    // is made smaller, step by step down to half the style's, until the text fits the box (one
    // line when the style does not wrap); a wrapping text still too tall at half the size keeps
    // the lines the box holds and ends in an ellipsis. A text far longer than the box can show is
    // cut, with an ellipsis, to about what it shows first. Returns the height the text took.
    double drawText(const QRectF& box, const QString& text, TextStyle style, bool fit = false);

    // Draws the image scaled into the rectangle. An image drawn again (the same QImage, on any
    // page) is stored in the file once.
    void drawImage(const QRectF& rect, const QImage& image);
    void drawLine(QPointF from, QPointF to, double width, const QColor& colour = Qt::black);
    void fillRect(const QRectF& rect, const QColor& colour);
    void strokeRect(const QRectF& rect, double width, const QColor& colour = Qt::black);

    // Opens and closes a structure element around what is drawn between the two calls.
    void beginTag(Tag tag);
    void endTag(Tag tag);

    int pageCount() const;
    // Ends the document and returns the PDF's bytes; empty with error() set when cairo failed.
    // Nothing may be drawn afterwards.
    QByteArray finish();
    QString error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace print
