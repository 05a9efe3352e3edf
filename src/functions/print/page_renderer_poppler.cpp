// The page renderer on poppler's Qt 6 binding (Splash, antialiased).

#include <poppler-qt6.h>

#include "functions/print/page_renderer.h"

namespace print {
namespace {

// Draws pages and reads text and title from one poppler document, which the renderer owns. open()
// passes a document on only once it has loaded, is unlocked and has a page, so the methods use
// document_ without a null check. Pages count from 0 and are fetched anew for each call through
// pageAt(), whose null result becomes an empty size, image or text.
class PopplerRenderer final : public PageRenderer {
public:
    explicit PopplerRenderer(std::unique_ptr<Poppler::Document> document)
        : document_(std::move(document)) {
        document_->setRenderHint(Poppler::Document::Antialiasing);
        document_->setRenderHint(Poppler::Document::TextAntialiasing);
        document_->setRenderHint(Poppler::Document::TextHinting);
        document_->setPaperColor(Qt::white);
    }

    int pageCount() const override { return document_->numPages(); }

    QSizeF pagePointSize(int page) const override {
        const std::unique_ptr<Poppler::Page> p = pageAt(page);
        return p ? p->pageSizeF() : QSizeF();
    }

    QImage render(int page, QSize pixels) const override {
        const std::unique_ptr<Poppler::Page> p = pageAt(page);
        if (!p || pixels.isEmpty()) return {};
        const QSizeF points = p->pageSizeF();
        // An empty size would make the resolutions below divide by zero.
        if (points.isEmpty()) return {};
        // The resolution that makes the page exactly `pixels` large, cut to that size so that a
        // rounding up does not add a row.
        const double xres = 72.0 * pixels.width() / points.width();
        // The axes scale separately: 612 x 792 pt into 1224 x 792 pixels gives 144 dpi across and
        // 72 down, stretching the page.
        const double yres = 72.0 * pixels.height() / points.height();
        QImage image = p->renderToImage(xres, yres, 0, 0, pixels.width(), pixels.height());
        if (image.isNull()) return {};
        if (image.size() != pixels) image = image.copy(QRect(QPoint(), pixels));
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QString text(int page) const override {
        const std::unique_ptr<Poppler::Page> p = pageAt(page);
        // A null rectangle asks poppler for the text of the whole page.
        return p ? p->text(QRectF()) : QString();
    }

    QString title() const override { return document_->info(QStringLiteral("Title")); }

private:
    std::unique_ptr<Poppler::Page> pageAt(int page) const {
        if (page < 0 || page >= document_->numPages()) return nullptr;
        return document_->page(page);
    }

    std::unique_ptr<Poppler::Document> document_;
};

}  // namespace

std::unique_ptr<PageRenderer> PageRenderer::open(const QByteArray& pdf) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    // The null test must come first, as the other two call into the document; a locked one loads
    // but still needs its password.
    if (!document || document->isLocked() || document->numPages() < 1) return nullptr;
    return std::make_unique<PopplerRenderer>(std::move(document));
}

QString PageRenderer::name() { return QStringLiteral("poppler"); }

}  // namespace print
