#pragma once
// Draws the pages of a built document's PDF as images for the screen, through the one renderer
// chosen when the application is built (the CMake option ZELVARI_PAGE_RENDERER): poppler's Qt 6
// binding, which also draws the pages on a printer, or Qt Pdf (pdfium), which does not exist for
// MinGW. Both give the same contract, so the preview, the certificate settings and the tests do
// not know which one draws.
//
// A renderer holds its own copy of the bytes and is used from one thread at a time; separate
// renderers of the same bytes may draw on separate threads at once (the preview draws on a
// worker from a renderer of its own).

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>

namespace print {

class PageRenderer {
public:
    virtual ~PageRenderer() = default;

    // The document in `pdf`, read at once; nothing when the bytes are not a PDF that can be
    // read (damaged, locked, no pages).
    static std::unique_ptr<PageRenderer> open(const QByteArray& pdf);
    // The renderer this build uses: "poppler" or "Qt Pdf".
    static QString name();

    // Pages of the document, at least 1.
    virtual int pageCount() const = 0;
    // The size of a page in points; empty for a page that does not exist.
    virtual QSizeF pagePointSize(int page) const = 0;
    // The page drawn to fill `pixels` exactly, on opaque white paper; a null image when the page
    // does not exist or cannot be drawn.
    virtual QImage render(int page, QSize pixels) const = 0;
    // The text of a page in reading order, as the renderer's reader extracts it.
    virtual QString text(int page) const = 0;
    // The file's title, as its information says.
    virtual QString title() const = 0;
};

}  // namespace print
