// The page renderer on Qt Pdf (pdfium).

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

#include "functions/print/page_renderer.h"

namespace print {
namespace {

class QtPdfRenderer final : public PageRenderer {
public:
    explicit QtPdfRenderer(const QByteArray& pdf) {
        buffer_.setData(pdf);
        buffer_.open(QIODevice::ReadOnly);
        // A buffer whose bytes are all there is read before load() returns.
        document_.load(&buffer_);
    }

    bool ready() const {
        return document_.status() == QPdfDocument::Status::Ready && document_.pageCount() > 0;
    }

    int pageCount() const override { return document_.pageCount(); }

    QSizeF pagePointSize(int page) const override {
        if (page < 0 || page >= document_.pageCount()) return {};
        return document_.pagePointSize(page);
    }

    QImage render(int page, QSize pixels) const override {
        if (page < 0 || page >= document_.pageCount() || pixels.isEmpty()) return {};
        // Qt Pdf leaves the paper transparent: the ink is laid on white.
        const QImage ink = document_.render(page, pixels);
        if (ink.isNull()) return {};
        QImage paper(pixels, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter(&paper).drawImage(0, 0, ink);
        return paper;
    }

    QString text(int page) const override {
        if (page < 0 || page >= document_.pageCount()) return {};
        return document_.getAllText(page).text();
    }

    QString title() const override {
        return document_.metaData(QPdfDocument::MetaDataField::Title).toString();
    }

private:
    QBuffer buffer_;
    mutable QPdfDocument document_;  // rendering and text are not const in Qt Pdf
};

}  // namespace

std::unique_ptr<PageRenderer> PageRenderer::open(const QByteArray& pdf) {
    auto renderer = std::make_unique<QtPdfRenderer>(pdf);
    if (!renderer->ready()) return nullptr;
    return renderer;
}

QString PageRenderer::name() { return QStringLiteral("Qt Pdf"); }

}  // namespace print
