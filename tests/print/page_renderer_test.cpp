// The page renderer of this build (poppler or Qt Pdf) over documents the canvas writes: the
// contract the preview and the certificate settings rely on, whichever renderer draws.

#include "functions/print/page_renderer.h"

#include <gtest/gtest.h>

#include "functions/print/pdf_canvas.h"

namespace {

using print::PageRenderer;

// Two pages of different sizes, the first with a black bar across its top half.
QByteArray twoPages() {
    print::PdfCanvas canvas({QStringLiteral("Two pages"), QStringLiteral("test")});
    canvas.beginPage(200, 100);
    canvas.fillRect(QRectF(0, 0, 200, 50), Qt::black);
    print::TextStyle style;
    canvas.drawText(QRectF(10, 60, 180, 30), QStringLiteral("First ലോകം"), style);
    canvas.beginPage(300, 400);
    canvas.drawText(QRectF(10, 10, 280, 30), QStringLiteral("Second عالم"), style);
    return canvas.finish();
}

TEST(PageRenderer, ReadsSizesTextAndTitleOfEveryPage) {
    const auto pdf = PageRenderer::open(twoPages());
    ASSERT_TRUE(pdf) << PageRenderer::name().toStdString();
    ASSERT_EQ(pdf->pageCount(), 2);
    EXPECT_EQ(pdf->pagePointSize(0), QSizeF(200, 100));
    EXPECT_EQ(pdf->pagePointSize(1), QSizeF(300, 400));
    EXPECT_TRUE(pdf->text(0).contains(QStringLiteral("First ലോകം"))) << pdf->text(0).toStdString();
    EXPECT_TRUE(pdf->text(1).contains(QStringLiteral("Second"))) << pdf->text(1).toStdString();
    EXPECT_EQ(pdf->title(), QStringLiteral("Two pages"));
    // Past either end: nothing, never a crash.
    for (int page : {-1, 2}) {
        EXPECT_TRUE(pdf->pagePointSize(page).isEmpty()) << page;
        EXPECT_TRUE(pdf->render(page, QSize(20, 10)).isNull()) << page;
        EXPECT_TRUE(pdf->text(page).isEmpty()) << page;
    }
}

// The image is exactly the size asked for, at any scale, on opaque white paper with the ink where
// the page has it.
TEST(PageRenderer, DrawsAPageToExactlyThePixelsAskedOnWhite) {
    const auto pdf = PageRenderer::open(twoPages());
    ASSERT_TRUE(pdf);
    for (const QSize size : {QSize(200, 100), QSize(73, 37), QSize(1001, 500)}) {
        const QImage image = pdf->render(0, size);
        ASSERT_EQ(image.size(), size);
        EXPECT_FALSE(image.hasAlphaChannel());
        const QColor ink = image.pixelColor(size.width() / 2, size.height() / 4);
        const QColor paper = image.pixelColor(size.width() - 2, size.height() * 3 / 4);
        EXPECT_LT(ink.lightness(), 40) << size.width();
        EXPECT_EQ(paper, QColor(Qt::white)) << size.width();
    }
    EXPECT_TRUE(pdf->render(0, QSize()).isNull());
}

TEST(PageRenderer, RefusesWhatIsNotAReadablePdf) {
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a pdf at all"), QByteArray("%PDF-1.5\n%%EOF\n")}) {
        EXPECT_FALSE(PageRenderer::open(bytes)) << bytes.size();
    }
}

}  // namespace
