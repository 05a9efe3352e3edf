// Printing a built document: the PDF itself as a job of a real CUPS queue (a scheduler of the
// test's own, on loopback, whose raw queue hands each job to a socket the test listens on, as a
// network printer would take it), and the pages drawn on a paged device where no CUPS is at hand.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>

#include "fest_fixture.h"
#include "functions/print/documents.h"
#include "functions/print/print_pdf.h"
#include "models/db.h"
#include "private_cups.h"
#include "upright_images.h"

namespace {

using test_support::PrivateCups;

// How many pixels of two renderings at 1 pixel per point differ by more than a third of the
// grey scale.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 85;
    return differing;
}

// Hands the PDF to CUPS and waits, in an event loop, for lp to end. The outcome never comes
// before the event loop runs: the caller goes on while lp works.
print::PrintOutcome submitAndWait(const QByteArray& pdf, int pages, const print::PrintJob& job) {
    print::CupsSubmission submission(pdf, pages, job);
    std::optional<print::PrintOutcome> outcome;
    QEventLoop loop;
    QObject::connect(&submission, &print::CupsSubmission::finished,
                     [&](const print::PrintOutcome& done) {
                         EXPECT_FALSE(outcome) << "finished() came twice";
                         outcome = done;
                         loop.quit();
                     });
    submission.start();
    EXPECT_TRUE(submission.running());
    EXPECT_FALSE(outcome);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(submission.running());
    return outcome.value_or(print::PrintOutcome{0, QStringLiteral("no outcome within 30 s")});
}

class Printing : public FestBoxes {
protected:
    // A result of three pages' worth of rows in Latin, Malayalam and Arabic.
    Document result(const PageFormat& format) {
        addProgram("p1", "Elocution English", "minor", "s", "1");
        addTeam("t1", QStringLiteral("كلية النور 2"));
        const QString names[] = {QStringLiteral("Anandu Nair"), QStringLiteral("ശ്രീലക്ഷ്മി ബഷീർ"),
                                 QStringLiteral("الأمين")};
        for (int i = 1; i <= 50; ++i) {
            const QString id = QString::number(i);
            addStudent("s" + id, names[i % 3] + " " + id, "t1", "M" + id);
            addParticipation(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), "p1", "s" + id,
                             id, "a");
        }
        return generateResultPrint(format, "p1");
    }
};

TEST_F(Printing, ACupsQueueGetsTheDocumentItselfUnderItsName) {
    PrivateCups cups;
    QString why;
    if (!cups.start(why)) GTEST_SKIP() << "no CUPS scheduler of our own: " << why.toStdString();

    const Document document = result(PageFormat::a4().landscape());
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    ASSERT_GT(document.pages, 1);
    print::PrintJob job;
    job.printer = QString::fromLatin1(PrivateCups::kQueue);
    job.name = document.name;
    job.media = QStringLiteral("A4");
    const print::PrintOutcome outcome = submitAndWait(document.pdf, document.pages, job);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.pages, document.pages);

    const auto received = cups.nextJob();
    ASSERT_TRUE(received) << "the printer got no job";
    EXPECT_EQ(*received, document.pdf);  // the very bytes of the file, text layer and all

    // The queue names the job for the document and asked for the preview's paper.
    const auto jobs = cups.completedJobs();
    if (jobs) {
        EXPECT_TRUE(
            jobs->contains("job-name (nameWithoutLanguage) = Result – Elocution English "
                           "(Minor)"))
            << jobs->toStdString();
        EXPECT_TRUE(jobs->contains("media (keyword) = A4")) << jobs->toStdString();
    }

    // A queue that does not exist is a failure with CUPS's reason.
    job.printer = QStringLiteral("no-such-queue");
    const print::PrintOutcome refused = submitAndWait(document.pdf, document.pages, job);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error.isEmpty());
}

// Where the platform prints through its painter, each page is drawn on the device at the
// device's page, as vector drawing: the same pages, their size, and their look.
TEST_F(Printing, PagesDrawnOnAPagedDeviceMatchTheFile) {
    const Document document = result(PageFormat::a4());
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter device(&buffer);
        device.setResolution(600);
        device.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const print::PrintOutcome outcome = print::printPdf(document.pdf, device);
        ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
        EXPECT_EQ(outcome.pages, document.pages);
    }
    const PdfContent printed = readPdf(buffer.data());
    ASSERT_EQ(int(printed.pages.size()), document.pages);
    for (const PdfPage& page : printed.pages) {
        EXPECT_NEAR(page.size.width(), 595.3, 1);
        EXPECT_NEAR(page.size.height(), 841.9, 1);
    }
    // Rendered alike: at 1 pixel per point, no more than a few pixels in a hundred differ by
    // more than a third of the grey scale (edges of glyphs drawn by another rasteriser: one in a
    // hundred through pdfium, two through poppler, which smooths the file's glyphs and the
    // printed copy's outlines each its own way).
    const int edgeShare = kReaderIsPdfium ? 100 : 50;
    for (int i = 0; i < document.pages; ++i) {
        const QImage file = renderPage(document.pdf, i, 1);
        EXPECT_LT(differingPixels(file, renderPage(buffer.data(), i, 1)),
                  file.width() * file.height() / edgeShare)
            << "page " << i + 1;
    }
    // A range of pages prints those pages alone.
    QBuffer second;
    second.open(QIODevice::WriteOnly);
    {
        QPdfWriter device(&second);
        device.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        EXPECT_EQ(print::printPdf(document.pdf, device, 2, 2).pages, 1);
    }
    const PdfContent range = readPdf(second.data());
    ASSERT_EQ(range.pages.size(), 1u);
    const QImage page2 = renderPage(document.pdf, 1, 1);
    EXPECT_LT(differingPixels(page2, renderPage(second.data(), 0, 1)),
              page2.width() * page2.height() / edgeShare);
    // Not a blank device: the table's rules and text are there.
    const QImage first = renderPage(buffer.data(), 0, 1);
    int inked = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) inked += qGray(first.pixel(x, y)) < 128;
    EXPECT_GT(inked, 2000);
}

}  // namespace

namespace {

// A device that draws nothing and notes the transform of each image drawn on it, as a print
// engine that takes images only the right way up would meet them.
class ImageTransforms : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QList<QTransform>& seen() const { return engine_.seen; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        return metric == PdmDpiX || metric == PdmDpiY ? 72 : metric == PdmDepth ? 32 : 500;
    }

private:
    struct Engine : QPaintEngine {
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {
            seen.append(painter()->transform());
        }
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {
            seen.append(painter()->transform());
        }
        Type type() const override { return User; }
        QList<QTransform> seen;
    };
    mutable Engine engine_;
};

// An image drawn under a mirroring scale, a rotated one, a clipped fill and a line, as a page
// drawer would draw them, on `painter`.
void drawMirroredScene(QPainter& painter) {
    QImage arrow(20, 10, QImage::Format_RGB32);  // red above, blue below, a green left edge
    arrow.fill(Qt::blue);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x) arrow.setPixel(x, y, qRgb(255, 0, 0));
    for (int y = 0; y < 10; ++y) arrow.setPixel(0, y, qRgb(0, 255, 0));
    painter.save();
    painter.translate(10, 90);
    painter.scale(4, -4);  // as a PDF's image space meets a downward page
    painter.drawImage(QRectF(0, 0, 20, 10), arrow);
    painter.restore();
    painter.save();
    painter.translate(20, 150);
    painter.scale(-2, 2);  // mirrored left to right, part of the image
    painter.drawImage(QRectF(-40, 0, 20, 5), arrow, QRectF(0, 5, 20, 5));
    painter.restore();
    painter.save();
    painter.translate(150, 150);
    painter.rotate(30);
    painter.drawImage(QPointF(0, 0), arrow);
    painter.restore();
    QPainterPath circle;
    circle.addEllipse(QPointF(150, 40), 30, 30);
    painter.setClipPath(circle);
    painter.fillRect(QRectF(100, 0, 100, 100), Qt::darkGreen);
    painter.setClipping(false);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(QPointF(0, 190), QPointF(199, 120));
}

}  // namespace

// Pages are drawn on the printer through a device that turns images drawn under a mirroring
// scale the right way up itself (Qt's Windows print engine drew them upside down): the page
// looks the same, and no image reaches the printer mirrored but by a rotation.
TEST(UprightImages, ImagesReachThePrinterUnmirroredAndThePageLooksTheSame) {
    QImage direct(200, 200, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        drawMirroredScene(painter);
    }
    QImage through(200, 200, QImage::Format_RGB32);
    through.fill(Qt::white);
    {
        QPainter target(&through);
        print::UprightImages upright(target);
        QPainter painter(&upright);
        drawMirroredScene(painter);
    }
    EXPECT_LT(differingPixels(direct, through), 200) << "of 40,000";
    // The mirrored arrow: red below, blue above, its green edge on the left.
    EXPECT_EQ(through.pixel(60, 85), qRgb(255, 0, 0));
    EXPECT_EQ(through.pixel(60, 55), qRgb(0, 0, 255));
    EXPECT_EQ(through.pixel(11, 70), qRgb(0, 255, 0));

    ImageTransforms printer;
    {
        QPainter target(&printer);
        print::UprightImages upright(target);
        QPainter painter(&upright);
        drawMirroredScene(painter);
    }
    ASSERT_EQ(printer.seen().size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(printer.seen()[i].m11(), 0) << i;
        EXPECT_GT(printer.seen()[i].m22(), 0) << i;
    }
    EXPECT_GT(printer.seen()[2].type(), QTransform::TxScale) << "the rotated one as it came";
}
