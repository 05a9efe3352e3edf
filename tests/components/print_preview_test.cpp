// The print preview dialogs over fake document builders that record the formats they are asked
// for and answer with small PDFs of exactly that size.

#include "components/common/print_preview.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "components/common/navigation.h"
#include "components/common/question.h"
#include "components/common/snack.h"
#include "functions/print/page_renderer.h"
#include "models/db.h"
#include "private_cups.h"

namespace {

// A PDF of `pages` pages of the format's size, each saying its number.
QByteArray tinyPdf(const PageFormat& format, int pages) {
    // The writer streams into this buffer, so it must be open for writing before the writer is
    // made on it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // A page size is given upright, short side first, and the orientation then turns it: 792 x 612
    // becomes a 612 x 792 size in Landscape, so the pages come out 792 wide again. A square format
    // counts as portrait.
    const bool wide = format.width > format.height;
    writer.setPageLayout(QPageLayout(
        QPageSize(
            QSizeF(std::min(format.width, format.height), std::max(format.width, format.height)),
            QPageSize::Point),
        wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with its first page in place, so a new one is asked for only between
        // pages; doing it for i = 0 too would give one page too many.
        if (i > 0) writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("Page %1").arg(i + 1));
    }
    // The painter is still alive at the return, so it is ended by hand: that writes the closing
    // part of the PDF, without which the bytes returned would be cut short.
    painter.end();
    return buffer.data();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Preview : public testing::Test {
protected:
    QWidget window;
    // Must stay declared after `window`, whose address it takes: members are initialised in the
    // order of declaration.
    Navigator* nav = new Navigator(&window);
    std::vector<PageFormat> calls;
    QByteArray lastPdf;
    // Read at each build, not when recording() is called, so a test can set it right up to the
    // moment it opens the preview.
    int pages = 2;
    std::vector<QString> bars;

    void SetUp() override {
        // The widths expected in the tests follow from this 1600: three tenths of it is 480, and
        // the widest panel is 1600 - 80 = 1520.
        window.resize(1600, 1000);
        window.show();
        // A fatal failure in SetUp keeps the test body from running, so no test measures a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject::connect(&nav->snacks(), &SnackQueue::shown,
                         [this](const QString& m, const QColor&) { bars.push_back(m); });
    }

    DocumentBuilder recording() {
        return [this](const PageFormat& f) {
            calls.push_back(f);
            lastPdf = tinyPdf(f, pages);
            return Document{lastPdf, {}};
        };
    }
    template <class P>
    P* open(P* preview) {
        nav->showDialog(preview);
        QApplication::processEvents();
        drawn(preview);
        return preview;
    }
    // Waits until the document built on the worker shows.
    static void built(DocumentPreview* preview) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->building(); }, 10000));
    }
    // Waits until the pages are drawn for the zoom in use.
    static void drawn(DocumentPreview* preview) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->rendering(); }, 10000));
    }
    static QLabel* firstPage(DocumentPreview* preview) {
        return preview->findChild<QLabel*>("previewPage");
    }
    // The shown pages' width : height.
    static double shownAspect(DocumentPreview* preview) {
        drawn(preview);
        const QPixmap page = firstPage(preview)->pixmap();
        return double(page.width()) / page.height();
    }
};

TEST_F(Preview, StartsOnA4PortraitAndEveryFormatOrOrientationChangeRebuildsAtThatSize) {
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
    // Opening builds exactly once; the steps further down count on from here.
    ASSERT_EQ(calls.size(), 1u);
    // A4 is 210 x 297 mm, and in points 210 / 25.4 * 72 = 595.2756 and 297 / 25.4 * 72 = 841.8898.
    // The tight tolerance shows that the size reaches the builder without rounding to whole
    // points.
    EXPECT_NEAR(calls[0].width, 595.275590551181, 1e-9);
    EXPECT_NEAR(calls[0].height, 841.8897637795275, 1e-9);
    EXPECT_EQ(preview->pageCount(), 2);
    EXPECT_TRUE(preview->message().isEmpty());
    // The picture has whole pixels, so its ratio can only come near 0.707; the tolerance of 0.01
    // allows for that rounding.
    EXPECT_NEAR(shownAspect(preview), 595.28 / 841.89, 0.01);

    auto* format = preview->findChild<QComboBox*>("previewFormat");
    auto* landscape = preview->findChild<QToolButton*>("previewLandscape");
    ASSERT_TRUE(format && landscape);
    // The key steps rely on these two entries in this order: Down goes from A4 to Letter and Up
    // goes back.
    ASSERT_EQ(format->count(), 2);
    EXPECT_EQ(format->itemText(0), "A4");
    EXPECT_EQ(format->itemText(1), "Letter");

    struct Step {
        const char* what;
        std::function<void()> act;
        double width, height;
    };
    // The steps build on one another, so their order matters. Letter gives 612 x 792, landscape
    // swaps it to 792 x 612, going back to A4 keeps the landscape (841.89 x 595.28), and the
    // second toggle restores the portrait the test began with.
    const std::vector<Step> steps{
        {"Letter", [&] { QTest::keyClick(format, Qt::Key_Down); }, 612, 792},
        {"landscape", [&] { QTest::mouseClick(landscape, Qt::LeftButton); }, 792, 612},
        {"back to A4", [&] { QTest::keyClick(format, Qt::Key_Up); }, 841.8897637795275,
         595.275590551181},
        {"portrait", [&] { QTest::keyClick(landscape, Qt::Key_Space); }, 595.275590551181,
         841.8897637795275},
    };
    for (const Step& step : steps) {
        const std::size_t before = calls.size();
        step.act();
        QApplication::processEvents();
        // Exactly one more build: a change that is ignored and one that builds twice both fail
        // here.
        ASSERT_EQ(calls.size(), before + 1) << step.what;
        EXPECT_NEAR(calls.back().width, step.width, 1e-9) << step.what;
        EXPECT_NEAR(calls.back().height, step.height, 1e-9) << step.what;
        EXPECT_EQ(preview->pageCount(), 2) << step.what;
        EXPECT_NEAR(shownAspect(preview), step.width / step.height, 0.01) << step.what;
    }
}

TEST_F(Preview, BuilderFailureShowsItsTextAndUnrenderableBytesShowUnableToDisplay) {
    // The builder captures this by reference, so assigning to it decides what the next build
    // answers. The first field is the PDF, the second the error text.
    Document next{{}, "Student 12 of program 7 is missing"};
    auto* preview = open(new PrintPreview("participant", QString("7"), [&](const PageFormat& f) {
        calls.push_back(f);
        return next;
    }));
    EXPECT_EQ(preview->message(), "Student 12 of program 7 is missing");
    EXPECT_EQ(preview->pageCount(), 0);

    // Each change builds again and shows what that build gives.
    auto* format = preview->findChild<QComboBox*>("previewFormat");
    // Good pages stand between failures on purpose: they show that an old message is cleared by a
    // success and that old pages go away at the next failure. A build's own text is shown as it
    // is; bytes that cannot be read, or no bytes and no text, give the general message.
    const std::vector<std::pair<Document, QString>> outcomes{
        {{"%PDF-1.4 not really", {}}, "Unable to display the document"},
        {{tinyPdf(PageFormat{612, 792}, 1), {}}, ""},
        {{{}, "No program 7"}, "No program 7"},
        {{QByteArray(), {}}, "Unable to display the document"},
    };
    for (const auto& [document, shown] : outcomes) {
        next = document;
        // Flips between index 0 and 1, so each round is a real change; setting the index already
        // in use would signal nothing and start no build.
        format->setCurrentIndex(1 - format->currentIndex());
        QApplication::processEvents();
        EXPECT_EQ(preview->message(), shown);
        EXPECT_EQ(preview->pageCount(), shown.isEmpty() ? 1 : 0) << shown.toStdString();
    }
    // One build on opening and one for each of the four outcomes.
    EXPECT_EQ(calls.size(), 5u);
    // A failure is told inside the preview: the dialog stays open and no snack appears.
    EXPECT_EQ(nav->openDialogs().size(), 1);
    EXPECT_TRUE(bars.empty());
}

// It opens on a page as wide as the panel may grow (the window less its margin) but never larger
// than on paper, with "Page N of M" and the labelled format in sight, and follows the window.
TEST_F(Preview, OpensOnAReadablePageWithItsCounterAndFollowsTheWindow) {
    pages = 3;
    auto standings = std::make_shared<const Standings>();
    auto* preview = open(new TeamPrintPreview("all", standings, recording()));
    DialogOverlay* dialog = nav->openDialogs().value(0);
    ASSERT_TRUE(dialog);
    const int paper = qRound(PageFormat::a4().width * preview->logicalDpiX() / 72.0);
    auto* counter = preview->findChild<QLabel*>("previewPageNumber");
    auto* formatLabel = preview->findChild<QLabel*>("previewFormatLabel");
    ASSERT_TRUE(counter && formatLabel);
    EXPECT_EQ(formatLabel->buddy(), preview->findChild<QComboBox*>("previewFormat"));

    for (const QSize size : {QSize(1600, 1000), QSize(1000, 700), QSize(700, 560)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        QApplication::processEvents();
        QApplication::processEvents();
        drawn(preview);
        const int widest = size.width() - 80;
        EXPECT_GE(preview->width(), qRound(0.3 * size.width()));
        EXPECT_LE(dialog->card()->width(), widest);
        EXPECT_LE(dialog->card()->height(), size.height());
        const QLabel* page = firstPage(preview);
        EXPECT_NEAR(page->width(), std::min(paper, widest - (preview->width() - page->width())), 1)
            << "the real size, or as wide as the panel may grow";
        EXPECT_GE(page->width(), std::min(paper, widest) * 9 / 10) << "never a thumbnail";
        EXPECT_EQ(page->pixmap().width(), page->width() * preview->devicePixelRatioF());
        // The counter and the format's label lie inside the card, in sight.
        for (const QWidget* w :
             {static_cast<const QWidget*>(counter), static_cast<const QWidget*>(formatLabel)}) {
            EXPECT_TRUE(w->isVisible());
            const QRect inCard(w->mapTo(dialog->card(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(dialog->card()->rect().contains(inCard)) << w->objectName().toStdString();
        }
        EXPECT_EQ(counter->text(), "Page 1 of 3");
    }

    // Scrolled down, it names the page in view.
    auto* scroll = preview->findChild<QScrollArea*>("previewPages");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(counter->text(), "Page 3 of 3");
    EXPECT_EQ(preview->pageInView(), 3);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(counter)->text(QAccessible::Name),
              "Page 3 of 3");
}

// Zoom: the buttons, Ctrl + wheel and Ctrl + plus/minus; the panel grows with the page up to the
// window's width less the margin, and every level is drawn afresh at its own size (never a
// stretched picture), off the event loop's turn that asked for it.
TEST_F(Preview, ZoomGrowsThePanelAndDrawsEachLevelAfresh) {
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
    DialogOverlay* dialog = nav->openDialogs().value(0);
    ASSERT_TRUE(dialog);
    QWidget* zoomBar = preview->findChild<QWidget*>("previewZoomBar");
    ASSERT_TRUE(zoomBar);
    QStringList names;
    for (const char* name :
         {"previewZoomOut", "previewZoomIn", "previewFitWidth", "previewWholePage"}) {
        auto* button = preview->findChild<QToolButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << name;
        names << button->accessibleName();
    }
    EXPECT_EQ(names, QStringList({"Zoom out", "Zoom in", "Fit width", "Whole page"}));
    EXPECT_FALSE(preview->findChild<QLabel*>("previewZoomLevel")->accessibleName().isEmpty());

    // A page drawn at the size it is shown: as many device pixels as its label holds.
    auto crisp = [&](const char* what) {
        SCOPED_TRACE(what);
        drawn(preview);
        QLabel* page = firstPage(preview);
        const QPixmap pixmap = page->pixmap();
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), page->size());
        EXPECT_EQ(pixmap.size(), page->size() * preview->devicePixelRatioF());
        return page->width();
    };
    // A small window: the page opens as wide as the panel may grow.
    window.resize(900, 700);
    QApplication::processEvents();
    QApplication::processEvents();
    const int start = crisp("start");
    EXPECT_EQ(preview->width(), 900 - 80);
    QTest::mouseClick(preview->findChild<QToolButton*>("previewZoomOut"), Qt::LeftButton);
    EXPECT_LT(crisp("zoomed out"), start);
    window.resize(1600, 1000);
    QApplication::processEvents();

    auto* fit = preview->findChild<QToolButton*>("previewFitWidth");
    QTest::mouseClick(fit, Qt::LeftButton);
    // The pages are drawn on a worker: the click returns before they are.
    EXPECT_TRUE(preview->rendering());
    const int wide = crisp("fit width");
    EXPECT_EQ(preview->width(), 1600 - 80);
    EXPECT_EQ(dialog->card()->width(), 1600 - 80);
    EXPECT_GT(wide, start);

    QTest::mouseClick(preview->findChild<QToolButton*>("previewWholePage"), Qt::LeftButton);
    crisp("whole page");
    QWidget* shown = preview->findChild<QScrollArea*>("previewPages")->viewport();
    EXPECT_LE(firstPage(preview)->height(), shown->height());
    EXPECT_LE(firstPage(preview)->width(), shown->width());
    EXPECT_GE(preview->width(), 480);
    EXPECT_LT(preview->width(), 1600 - 80);

    struct Step {
        const char* what;
        std::function<void()> act;
        double factor;
    };
    QWidget* viewport = preview->findChild<QScrollArea*>("previewPages")->viewport();
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    auto* zoomIn = preview->findChild<QToolButton*>("previewZoomIn");
    auto* zoomOut = preview->findChild<QToolButton*>("previewZoomOut");
    const std::vector<Step> steps{
        {"zoom in", [&] { QTest::mouseClick(zoomIn, Qt::LeftButton); }, 1.25},
        {"zoom out", [&] { QTest::keyClick(zoomOut, Qt::Key_Space); }, 1 / 1.25},
        {"Ctrl + wheel up", [&] { wheel(120, Qt::ControlModifier); }, 1.25},
        {"Ctrl + wheel down", [&] { wheel(-120, Qt::ControlModifier); }, 1 / 1.25},
        {"wheel alone scrolls", [&] { wheel(-120, Qt::NoModifier); }, 1},
        {"Ctrl + plus", [&] { QTest::keyClick(zoomIn, Qt::Key_Plus, Qt::ControlModifier); }, 1.25},
        {"Ctrl + =", [&] { QTest::keyClick(zoomIn, Qt::Key_Equal, Qt::ControlModifier); }, 1.25},
        {"Ctrl + minus", [&] { QTest::keyClick(zoomIn, Qt::Key_Minus, Qt::ControlModifier); },
         1 / 1.25},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const double before = preview->zoom();
        step.act();
        EXPECT_NEAR(preview->zoom() / before, step.factor, 1e-9);
        crisp(step.what);
    }

    // However far it is zoomed, the panel stays within the window less the margin; wider pages
    // scroll sideways.
    for (int i = 0; i < 20; ++i) QTest::mouseClick(zoomIn, Qt::LeftButton);
    crisp("largest");
    EXPECT_EQ(preview->width(), 1600 - 80);
    EXPECT_GT(firstPage(preview)->width(), preview->width());
}

// Page up/down and the arrows scroll the pages, from the pages and from the preview's buttons.
TEST_F(Preview, KeysScrollThePages) {
    // Set before opening, since the builder reads it then. Four pages make the content taller than
    // the view, which the check on the scroll bar's maximum confirms.
    pages = 4;
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
    auto* scroll = preview->findChild<QScrollArea*>("previewPages");
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The pages have the keyboard when the dialog opens.
    EXPECT_TRUE(scroll->hasFocus());
    struct Step {
        const char* what;
        QWidget* target;
        Qt::Key key;
        int direction;  // of the scroll bar's value
    };
    auto* fit = preview->findChild<QToolButton*>("previewFitWidth");
    // The order leaves each key room to act: the bar starts at 0, where Up would move nothing, so
    // the two downward keys come first. The last pair sends its keys to a button, which must still
    // scroll the pages.
    const std::vector<Step> steps{
        {"down", scroll, Qt::Key_Down, 1},
        {"page down", scroll, Qt::Key_PageDown, 1},
        {"up", scroll, Qt::Key_Up, -1},
        {"page up", scroll, Qt::Key_PageUp, -1},
        {"page down on a button", fit, Qt::Key_PageDown, 1},
        {"page up on a button", fit, Qt::Key_PageUp, -1},
    };
    ASSERT_EQ(bar->value(), 0);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = bar->value();
        QTest::keyClick(step.target, step.key);
        // Reduces the movement to its sign, 1 for down, -1 for up and 0 for none; how far a key
        // scrolls is left open.
        EXPECT_EQ(bar->value() > before ? 1 : bar->value() < before ? -1 : 0, step.direction);
    }
    // Sideways once the page is wider than the panel.
    for (int i = 0; i < 6; ++i) preview->zoomIn();
    drawn(preview);
    QScrollBar* across = scroll->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    const int left = across->value();
    QTest::keyClick(scroll, Qt::Key_Right);
    EXPECT_GT(across->value(), left);
}

// Printing hands the document on show, the PDF itself, to the printer: here a PDF printer, read
// back for its pages, their size and text; the job is named for the document and a bar says
// where it went.
TEST_F(Preview, PrintsTheDocumentOnShowToAPdfPrinter) {
    QTemporaryDir dir;
    auto* preview = open(new PrintPreview("result", QString("7"), [&](const PageFormat& f) {
        calls.push_back(f);
        lastPdf = tinyPdf(f, 3);
        Document document{lastPdf, {}};
        document.name = QStringLiteral("Result – Folk Dance (Senior)");
        document.pages = 3;
        return document;
    }));
    preview->findChild<QToolButton*>("previewLandscape")->click();
    QApplication::processEvents();
    const std::size_t built = calls.size();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    preview->preparePrinter(printer);
    EXPECT_EQ(printer.docName(), "Result – Folk Dance (Senior)");
    EXPECT_TRUE(printer.fullPage());
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    const QSizeF paper = printer.pageLayout().fullRectPoints().size();
    EXPECT_NEAR(paper.width(), 841.9, 0.5);
    EXPECT_NEAR(paper.height(), 595.3, 0.5);
    ASSERT_TRUE(preview->printTo(printer));
    EXPECT_EQ(calls.size(), built);  // the pages on show, not a new build

    const auto printed = print::PageRenderer::open(readFile(dir.filePath("printed.pdf")));
    ASSERT_TRUE(printed);
    ASSERT_EQ(printed->pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(printed->pagePointSize(i).width(), 841.9, 1);
        EXPECT_NEAR(printed->pagePointSize(i).height(), 595.3, 1);
        EXPECT_TRUE(printed->text(i).contains(QStringLiteral("Page %1").arg(i + 1)))
            << printed->text(i).toStdString();
    }
    QFile file(dir.filePath("printed.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), lastPdf);  // the very document on show
    EXPECT_EQ(bars, std::vector<QString>{"Sent to printed.pdf: 3 pages"});
}

TEST_F(Preview, ActionBarOffersItsControlsInOrderEachNamed) {
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
    QStringList order;
    QWidget* bar = preview->findChild<QWidget*>("previewActions");
    ASSERT_TRUE(bar);
    for (int i = 0; i < bar->layout()->count(); ++i)
        if (QWidget* w = bar->layout()->itemAt(i)->widget()) {
            order << w->objectName();
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            if (!qobject_cast<QLabel*>(w)) {
                EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->objectName().toStdString();
            }
        }
    const QStringList expected{"previewPrint",  "previewSave",      "previewFormatLabel",
                               "previewFormat", "previewLandscape", "previewClose"};
    EXPECT_EQ(order, expected);
    // The two actions say what they do in words beside their icons.
    for (const auto& [name, text] :
         {std::pair{"previewPrint", "Print…"}, std::pair{"previewSave", "Save as PDF…"}}) {
        auto* button = preview->findChild<QToolButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << name;
    }

    // The drop-down is announced by its label and its value.
    QAccessibleInterface* format =
        QAccessible::queryAccessibleInterface(preview->findChild<QComboBox*>("previewFormat"));
    ASSERT_TRUE(format);
    const auto labelled = format->relations(QAccessible::Label);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled[0].first->text(QAccessible::Name) + ", " + format->text(QAccessible::Value),
              "Page format, A4");
}

// Save as PDF proposes the document's own name in the Documents folder, writes the document on
// show, and a bar names the file for 8 s with a way to its folder.
TEST_F(Preview, SaveAsPdfWritesTheDocumentOnShowUnderItsOwnName) {
    QTemporaryDir dir;
    auto named = [this](const QString& name) {
        return [this, name](const PageFormat& f) {
            calls.push_back(f);
            lastPdf = tinyPdf(f, pages);
            Document document{lastPdf, {}};
            document.name = name;
            return document;
        };
    };
    auto* preview = open(new PrintPreview(
        "result", QString("7"), named(QStringLiteral("Result – Kolkali #17 (Sub Junior)"))));
    preview->findChild<QComboBox*>("previewFormat")->setCurrentIndex(1);
    const QString target = dir.filePath("results.pdf");
    QString offered;
    // The save dialog is modal: answer it from the event loop it runs.
    QTimer::singleShot(0, [&] {
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(20, answer);
                return;
            }
            offered = dialog->selectedFiles().value(0);
            dialog->selectFile(target);
            static_cast<QDialog*>(dialog)->accept();
        };
        answer();
    });
    const std::size_t built = calls.size();
    QTest::mouseClick(preview->findChild<QToolButton*>("previewSave"), Qt::LeftButton);
    // The dialog opens on the proposal, in Documents or else the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(QFileInfo(offered).fileName(), "Result – Kolkali #17 (Sub Junior).pdf");
    EXPECT_EQ(QFileInfo(offered).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(preview->proposedFile(),
              QDir(folder).filePath("Result – Kolkali #17 (Sub Junior).pdf"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The document on show, on Letter, is what the file holds: nothing is built again.
    EXPECT_EQ(calls.size(), built);
    EXPECT_NEAR(calls.back().width, 612, 1e-9);
    EXPECT_EQ(saved.readAll(), lastPdf);
    ASSERT_EQ(bars, std::vector<QString>{"Saved results.pdf"});
    SnackBar* bar = nav->snacks().current();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // Over the preview's dialog, where it can be seen, and below the preview's actions.
    EXPECT_EQ(nav->host()->childAt(bar->geometry().center() - QPoint(bar->width() / 4, 0)), bar);
    const QWidget* actions = preview->findChild<QWidget*>("previewActions");
    ASSERT_TRUE(actions);
    EXPECT_LE(actions->mapTo(nav->host(), QPoint(0, actions->height())).y(), bar->y());
    EXPECT_EQ(bar->durationMs(), 8000);
    ASSERT_TRUE(bar->action());
    EXPECT_EQ(bar->action()->accessibleName(), "Open folder");
    // Past a plain bar's second, it is still there to be read.
    QTest::qWait(1500);
    EXPECT_EQ(nav->snacks().current(), bar);
    EXPECT_TRUE(bar->isVisible());

    // Names no file system takes are made plain, and the proposal is never empty.
    const std::vector<std::pair<QString, QString>> names{
        {"Result – A/B: C? (Minor)", "Result – A-B- C- (Minor).pdf"},
        {"con", "_con.pdf"},
        {" Essay. ", "Essay.pdf"},
        {"", "Document.pdf"},
    };
    for (const auto& [name, file] : names) {
        auto* other = open(new PrintPreview("result", QString("7"), named(name)));
        EXPECT_EQ(QFileInfo(other->proposedFile()).fileName(), file) << name.toStdString();
    }
}

// Stands in for the desktop's file manager: records the addresses it is asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// The "Saved" bar shows over the preview, outside its card, yet its button is reached from the
// keyboard alone: Tab from the preview's last control goes to it and on to the first control,
// Backtab back again, Space or Enter opens the file's folder, Escape there closes the preview.
TEST_F(Preview, SavedBarsOpenFolderIsReachedAndPressedFromTheKeyboard) {
    QTemporaryDir dir;
    OpenedUrls opened;
    const auto tabTo = [](QWidget* wanted, Qt::Key key) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != wanted; ++i)
            QTest::keyClick(QApplication::focusWidget(), key);
        return QApplication::focusWidget() == wanted;
    };
    const std::vector<std::pair<const char*, Qt::Key>> presses{{"Space", Qt::Key_Space},
                                                               {"Enter", Qt::Key_Return}};
    for (const auto& [what, press] : presses) {
        opened.urls.clear();
        auto* preview = open(new PrintPreview("result", QString("7"), recording()));
        DialogOverlay* overlay = nav->topDialog();
        auto* save = preview->findChild<QToolButton*>("previewSave");
        ASSERT_TRUE(save);
        save->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(preview->saveTo(dir.filePath("results.pdf"))) << what;
        SnackBar* bar = nav->snacks().current();
        ASSERT_TRUE(bar && bar->action()) << what;
        QPushButton* folder = bar->action();
        // Showing it takes nothing from the preview: the focus stays where it was.
        EXPECT_EQ(QApplication::focusWidget(), save) << what;
        ASSERT_TRUE(tabTo(folder, Qt::Key_Tab)) << what;
        // Past it, Tab goes on into the preview, not to the page beneath.
        QTest::keyClick(folder, Qt::Key_Tab);
        QWidget* first = QApplication::focusWidget();
        EXPECT_TRUE(overlay->isAncestorOf(first)) << what;
        QTest::keyClick(first, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), folder) << what;
        QTest::keyClick(folder, Qt::Key_Backtab);
        EXPECT_TRUE(overlay->isAncestorOf(QApplication::focusWidget())) << what;
        ASSERT_TRUE(tabTo(folder, Qt::Key_Backtab)) << what;

        QTest::keyClick(folder, press);
        ASSERT_EQ(opened.urls.size(), 1u) << what;
        EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QFileInfo(dir.path()).absoluteFilePath()))
            << what;
        // The bar closes once pressed and the keyboard is the preview's again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return nav->snacks().current() != bar; }, 2000));
        EXPECT_TRUE(overlay->isAncestorOf(QApplication::focusWidget())) << what;
        EXPECT_FALSE(overlay->isClosing()) << what;
        overlay->dismiss();
        QTest::qWait(50);
    }

    // Escape on the button is the preview's: it closes, and nothing is opened.
    opened.urls.clear();
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
    QPointer<DialogOverlay> overlay = nav->topDialog();
    ASSERT_TRUE(preview->saveTo(dir.filePath("again.pdf")));
    QPushButton* folder = nav->snacks().current()->action();
    ASSERT_TRUE(tabTo(folder, Qt::Key_Tab));
    QTest::keyClick(folder, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay || overlay->isClosing(); }, 2000));
    EXPECT_TRUE(opened.urls.empty());
}

// The dialogs over the real builders, reading a small fest from boxes in a temporary directory.
class Documents : public Preview {
protected:
    QTemporaryDir dir;
    // Declared after `dir`, which gives it its path. Members are destroyed in reverse order, so
    // the store goes before its directory is removed.
    boxstore::Store store{dir.filePath("store").toStdString()};

    // Keys and values are both stored as strings, including ids, ranks and flags such as "1".
    static boxstore::Value record(
        std::initializer_list<std::pair<const char*, const char*>> fields) {
        boxstore::Value::Map map;
        for (const auto& [k, v] : fields) map.emplace_back(boxstore::Value(k), boxstore::Value(v));
        return boxstore::Value::map(std::move(map));
    }
    void SetUp() override {
        // The override replaces the base version, so it is called by hand to show the window and
        // connect the snack messages.
        Preview::SetUp();
        DB::program = &store.open("programBox");
        DB::students = &store.open("studentsBox");
        DB::programList = &store.open("programListBox");
        DB::campus = &store.open("campusBox");
        DB::rankPoint = &store.open("rankPointBox");
        // The records hang together by id: participation 5 joins program 7 to student 21, whose
        // team t1 is the campus record t1. Changing one id breaks the chain that the documents are
        // built from.
        DB::program->put("7", record({{"id", "7"},
                                      {"name", "Folk Dance"},
                                      {"section", "senior"},
                                      {"type", "s"},
                                      {"resultAnnounced", "1"}}));
        DB::students->put("21", record({{"id", "21"},
                                        {"name", "Anu Joseph"},
                                        {"team", "t1"},
                                        {"morvaneId", "M-21"},
                                        {"section", "senior"}}));
        DB::programList->put("5", record({{"id", "5"},
                                          {"programid", "7"},
                                          {"studentid", "21"},
                                          {"rank", "1"},
                                          {"grade", "aplus"}}));
        DB::campus->put("t1", record({{"id", "1"}, {"campusId", "t1"}, {"name", "Team One"}}));
    }
    void TearDown() override {
        // These pointers are static and outlive the fixture; cleared here, none is left pointing
        // into a store that is about to be destroyed.
        DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
    }
    // Makes the object directly from its fields without touching the program box, so it can stand
    // for a program such as 99 that the box does not hold.
    ProgramObj program(const char* id) const {
        return ProgramObj(record({{"id", id}, {"name", "Folk Dance"}, {"section", "senior"}}));
    }
};

TEST_F(Documents, EachKindOpensItsOwnDocumentInADialog) {
    struct Case {
        const char* what;
        std::function<DialogOverlay*()> open;
        QString message;  // empty: the pages show
    };
    const std::vector<Case> cases{
        {"result of a program", [] { return showPrintPreview("result", QString("7")); }, ""},
        {"result of a missing program", [] { return showPrintPreview("result", QString("99")); },
         "Program 99 is not in the program box"},
        // The participant list lists the participations of the program given, in the box or not.
        {"participants", [this] { return showPrintPreview("participant", program("99")); }, ""},
        {"any other kind", [this] { return showPrintPreview("names", program("7")); }, ""},
        {"participants by a missing id",
         [] { return showPrintPreview("participant", QString("99")); },
         "Program 99 is not in the program box"},
        {"team points",
         [] {
             auto standings = std::make_shared<const Standings>(
                 computeStandings(*DB::campus, *DB::programList, *DB::program,
                                  PointTable::read(*DB::rankPoint), "all"));
             return showTeamsPrintPreview("all", standings);
         },
         ""},
    };
    for (const Case& c : cases) {
        DialogOverlay* dialog = c.open();
        ASSERT_TRUE(dialog) << c.what;
        QApplication::processEvents();
        auto* preview = qobject_cast<DocumentPreview*>(dialog->content());
        ASSERT_TRUE(preview) << c.what;
        built(preview);
        EXPECT_EQ(preview->message(), c.message) << c.what;
        EXPECT_EQ(preview->pageCount(), c.message.isEmpty() ? 1 : 0) << c.what;
        dialog->dismiss();
        QApplication::processEvents();
    }
    EXPECT_TRUE(bars.empty());
}

// The real result document printed to a PDF printer: the same pages as the file, at its size,
// with its text as text, under the document's name.
TEST_F(Documents, PrintsTheResultDocumentAsTheFileHoldsIt) {
    QTemporaryDir out;
    DialogOverlay* dialog = showPrintPreview("result", QString("7"));
    ASSERT_TRUE(dialog);
    QApplication::processEvents();
    auto* preview = qobject_cast<DocumentPreview*>(dialog->content());
    ASSERT_TRUE(preview);
    built(preview);
    const Document file = generateResultPrint(preview->pageFormat(), "7");
    ASSERT_TRUE(file.ok());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("printed.pdf"));
    preview->preparePrinter(printer);
    ASSERT_TRUE(preview->printTo(printer));

    const auto printed = print::PageRenderer::open(readFile(out.filePath("printed.pdf")));
    ASSERT_TRUE(printed);
    ASSERT_EQ(printed->pageCount(), file.pages);
    ASSERT_EQ(printed->pageCount(), preview->pageCount());
    EXPECT_NEAR(printed->pagePointSize(0).width(), 595.3, 1);
    EXPECT_NEAR(printed->pagePointSize(0).height(), 841.9, 1);
    const QString text = printed->text(0);
    for (const char* expected : {"Result: Folk Dance", "SENIOR", "Anu Joseph", "Team One", "M-21"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << text.toStdString();
    EXPECT_EQ(printed->title(), "Result – Folk Dance (Senior)");
    EXPECT_EQ(bars, std::vector<QString>{"Sent to printed.pdf: 1 page"});
    // It stays long enough to be read, so that nobody prints twice to be sure.
    SnackBar* bar = nav->snacks().current();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->durationMs(), 8000);
    QTest::qWait(1500);
    EXPECT_EQ(nav->snacks().current(), bar);
}

// Printing to a CUPS queue: the job is the document on show, byte for byte, named for it and on
// the preview's paper, and the bar names the queue.
TEST_F(Preview, PrintsToACupsQueueTheDocumentOnShow) {
    test_support::PrivateCups cups;
    QString why;
    if (!cups.start(why)) GTEST_SKIP() << "no CUPS scheduler of our own: " << why.toStdString();
    auto* preview = open(new PrintPreview("result", QString("7"), [&](const PageFormat& f) {
        lastPdf = tinyPdf(f, 2);
        Document document{lastPdf, {}};
        document.name = QStringLiteral("Result – Folk Dance (Senior)");
        document.pages = 2;
        return document;
    }));
    // Letter landscape in the preview.
    auto* format = preview->findChild<QComboBox*>("previewFormat");
    ASSERT_TRUE(format);
    format->setCurrentIndex(format->findText("Letter"));
    preview->findChild<QToolButton*>("previewLandscape")->click();
    QApplication::processEvents();

    QPrinter printer(QPrinter::HighResolution);
    if (!test_support::PrivateCups::aimAt(printer))
        GTEST_SKIP() << "Qt asked another CUPS server earlier in this process";
    preview->preparePrinter(printer);
    QSignalSpy printed(preview, &DocumentPreview::printed);
    ASSERT_TRUE(preview->printTo(printer));
    // lp works in the background: no bar yet, and while the job is handed over the Print action
    // is off and a second press sends nothing.
    EXPECT_TRUE(bars.empty());
    EXPECT_TRUE(preview->handingOver());
    auto* printButton = preview->findChild<QToolButton*>("previewPrint");
    ASSERT_TRUE(printButton);
    EXPECT_FALSE(printButton->isEnabled());
    EXPECT_FALSE(preview->printTo(printer));
    ASSERT_TRUE(printed.wait(20000)) << "lp did not end";
    EXPECT_EQ(bars, std::vector<QString>{"Sent to zelvari-test: 2 pages"});
    EXPECT_FALSE(preview->handingOver());
    EXPECT_TRUE(printButton->isEnabled());
    const auto received = cups.nextJob();
    ASSERT_TRUE(received) << "the printer got no job";
    EXPECT_EQ(*received, lastPdf);
    EXPECT_FALSE(cups.nextJob(2000)) << "the job was sent twice";
    if (const auto jobs = cups.completedJobs()) {
        EXPECT_TRUE(jobs->contains("job-name (nameWithoutLanguage) = Result – Folk Dance (Senior)"))
            << jobs->toStdString();
        EXPECT_TRUE(jobs->contains("media (keyword) = Letter")) << jobs->toStdString();
    }
}

}  // namespace

namespace {

// A builder whose page count tells the format it was built for: landscape 2 pages, A4 portrait 3,
// a shorter portrait page 4; its document is named `name`, and `calls` records the formats.
DocumentBuilder pagedBuilder(std::vector<PageFormat>& calls, QByteArray& lastPdf,
                             const QString& name) {
    return [&calls, &lastPdf, name](const PageFormat& f) {
        calls.push_back(f);
        const int pages = f.width > f.height ? 2 : f.height > 800 ? 3 : 4;
        lastPdf = tinyPdf(f, pages);
        Document document{lastPdf, {}};
        document.name = name;
        document.pages = pages;
        return document;
    };
}

PageFormat a5() {
    PageFormat format;
    format.width = 148 / 25.4 * 72;
    format.height = 210 / 25.4 * 72;
    return format;
}

// What a print gives: the preview's own PDF or one built again, its page count and page size.
struct Printed {
    bool builtAgain;
    int pages;
    QSizeF page;  // points
};
const Printed kPreviewsLetterWide{false, 2, {792, 612}};
const Printed kA4Tall{true, 3, {595.3, 841.9}};
const Printed kLetterTall{true, 4, {612, 792}};
const Printed kKeptA5{false, 4, {419.5, 595.3}};

QPageLayout sheet(QPageSize::PageSizeId paper, QPageLayout::Orientation orientation) {
    return QPageLayout(QPageSize(paper), orientation, QMarginsF());
}

}  // namespace

// A preview of `pagedBuilder` documents on Letter landscape, or kept on A5 portrait, for the
// printing cases.
class PrintedPaper : public Preview {
protected:
    DialogOverlay* overlay = nullptr;
    QByteArray shown;  // the PDF on show
    int shownPages = 0;
    std::size_t built = 0;  // builds so far

    DocumentPreview* openOn(bool keepsA5, const QString& name) {
        calls.clear();
        auto* preview =
            new PrintPreview("result", QString("7"), pagedBuilder(calls, lastPdf, name));
        overlay = nav->showDialog(preview);
        if (keepsA5) {
            preview->keepDocumentsFormat(a5());
        } else {
            auto* format = preview->findChild<QComboBox*>("previewFormat");
            format->setCurrentIndex(format->findText("Letter"));
            preview->findChild<QToolButton*>("previewLandscape")->click();
        }
        preview->rebuild();
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->pageCount() > 0; }, 5000))
            << name.toStdString();
        shown = lastPdf;
        shownPages = preview->pageCount();
        built = calls.size();
        return preview;
    }
    void close() {
        overlay->dismiss();
        QApplication::processEvents();
    }
    // The printed PDF is what `want` says, and the preview still shows its own pages.
    void expectPrinted(const QByteArray& printed, const Printed& want, DocumentPreview* preview,
                       const char* what) {
        EXPECT_EQ(calls.size(), built + (want.builtAgain ? 1 : 0)) << what;
        EXPECT_EQ(printed == shown, !want.builtAgain) << what;
        const auto document = print::PageRenderer::open(printed);
        ASSERT_TRUE(document) << what;
        EXPECT_EQ(document->pageCount(), want.pages) << what;
        EXPECT_NEAR(document->pagePointSize(0).width(), want.page.width(), 1) << what;
        EXPECT_NEAR(document->pagePointSize(0).height(), want.page.height(), 1) << what;
        EXPECT_EQ(preview->pageCount(), shownPages) << what;
    }
};

// The printer's page decides the document's format: the preview's pages when it is the preview's
// paper and orientation, the document laid out again for another, except for a document that
// keeps its own format, which also sets the printer back to it.
TEST_F(PrintedPaper, PrintingFollowsThePrintersPageUnlessTheDocumentKeepsItsFormat) {
    struct Case {
        const char* what;
        bool keepsA5;
        QPageLayout printersPage;  // what a print dialog may end on
        Printed printed;
    };
    const std::vector<Case> cases{
        {"the preview's Letter landscape", false, sheet(QPageSize::Letter, QPageLayout::Landscape),
         kPreviewsLetterWide},
        {"A4 portrait", false, sheet(QPageSize::A4, QPageLayout::Portrait), kA4Tall},
        {"Letter turned to portrait", false, sheet(QPageSize::Letter, QPageLayout::Portrait),
         kLetterTall},
        {"A4 for a document kept on A5", true, sheet(QPageSize::A4, QPageLayout::Portrait),
         kKeptA5},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        DocumentPreview* preview = openOn(c.keepsA5, c.what);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(c.what));
        printer.setOutputFileName(path);
        preview->preparePrinter(printer);
        printer.setPageLayout(c.printersPage);
        ASSERT_TRUE(preview->printTo(printer)) << c.what;

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
        expectPrinted(file.readAll(), c.printed, preview, c.what);
        if (c.keepsA5) {
            EXPECT_TRUE(printer.pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::A5)))
                << printer.pageLayout().pageSize().name().toStdString();
        }
        close();
    }
}

namespace {

// Runs `act` on the modal dialog that `open` brings up, from inside its event loop; the dialog
// is to be closed by `act`. Says what went wrong, or nothing. A dialog of another kind, or none
// within 10 s, is closed, so that the test goes on.
template <class D>
QString whileOpen(const std::function<void()>& open, const std::function<void(D&)>& act) {
    QString wrong = QStringLiteral("no dialog opened");
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<D*>(modal)) {
            poll.stop();
            wrong.clear();
            act(*dialog);
        } else if (waited.elapsed() > 10000) {
            poll.stop();
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        }
    });
    poll.start(20);
    open();
    return wrong;
}

// The paper and orientation Qt's page settings show.
QString pageSettingsShow(QDialog& settings) {
    auto* sizes = settings.findChild<QComboBox*>("pageSizeCombo");
    auto* landscape = settings.findChild<QAbstractButton*>("landscape");
    if (!sizes || !landscape) return QStringLiteral("no page settings");
    return sizes->currentData().value<QPageSize>().key() +
           (landscape->isChecked() ? QStringLiteral(" landscape") : QStringLiteral(" portrait"));
}

// Chooses a paper and orientation in Qt's page settings, as a user would.
void choose(QDialog& settings, QPageSize::PageSizeId paper, const char* orientation) {
    auto* sizes = settings.findChild<QComboBox*>("pageSizeCombo");
    sizes->setCurrentIndex(sizes->findText(QPageSize(paper).name()));
    settings.findChild<QAbstractButton*>(orientation)->click();
}

// Opens the print dialog's page settings, notes what they show, and runs `then` in them (which
// closes them).
void inPageSettings(QPrintDialog& dialog, QStringList& seen,
                    const std::function<void(QDialog&)>& then) {
    auto* button = dialog.findChild<QAbstractButton*>("properties");
    ASSERT_TRUE(button);
    const QString wrong = whileOpen<QDialog>([button] { button->click(); },
                                             [&](QDialog& settings) {
                                                 seen << pageSettingsShow(settings);
                                                 then(settings);
                                             });
    EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString();
}

void confirm(QDialog& settings) { settings.accept(); }

void chooseA4(QDialog& settings) {
    choose(settings, QPageSize::A4, "portrait");
    settings.accept();
}

}  // namespace

// Qt's print dialog for a CUPS queue whose default paper is A4 opens on the preview's Letter
// landscape (its page settings show it when opened, after a change of printer too), and the job
// goes out on the paper the dialog ends on: the preview's pages on Letter, or the document laid
// out again for another paper chosen there. A document that keeps its format keeps it.
TEST_F(PrintedPaper, ThePrintDialogOpensOnThePreviewsPaperAndTheJobFollowsIt) {
    test_support::PrivateCups cups(test_support::PrivateCups::Queue::WithPaper);
    QString why;
    if (!cups.start(why)) GTEST_SKIP() << "no CUPS scheduler of our own: " << why.toStdString();
    if (!DocumentPreview::canPrint())
        GTEST_SKIP() << "Qt asked another CUPS server earlier in this process";

    struct Case {
        const char* what;
        bool keepsA5;
        // What is done in the print dialog before it is accepted; `seen` notes what its page
        // settings showed each time they were opened.
        std::function<void(QPrintDialog&, QStringList& seen)> inDialog;
        QStringList seen;
        QString media;
        Printed printed;
    };
    const std::vector<Case> cases{
        {"accepted as it opens",
         false,
         [](QPrintDialog&, QStringList&) {},
         {},
         "Letter",
         kPreviewsLetterWide},
        {"page settings looked at",
         false,
         [](QPrintDialog& d, QStringList& seen) { inPageSettings(d, seen, confirm); },
         {"Letter landscape"},
         "Letter",
         kPreviewsLetterWide},
        {"A4 portrait chosen",
         false,
         [](QPrintDialog& d, QStringList& seen) { inPageSettings(d, seen, chooseA4); },
         {"Letter landscape"},
         "A4",
         kA4Tall},
        {"A4 chosen, then cancelled",
         false,
         [](QPrintDialog& d, QStringList& seen) {
             inPageSettings(d, seen, [](QDialog& settings) {
                 choose(settings, QPageSize::A4, "portrait");
                 settings.reject();
             });
             inPageSettings(d, seen, confirm);
         },
         {"Letter landscape", "Letter landscape"},
         "Letter",
         kPreviewsLetterWide},
        {"A4 confirmed, then a change cancelled",
         false,
         [](QPrintDialog& d, QStringList& seen) {
             inPageSettings(d, seen, chooseA4);
             inPageSettings(d, seen, [](QDialog& settings) {
                 choose(settings, QPageSize::Letter, "landscape");
                 settings.reject();
             });
         },
         {"Letter landscape", "A4 portrait"},
         "A4",
         kA4Tall},
        {"another printer chosen and back",
         false,
         [](QPrintDialog& d, QStringList& seen) {
             inPageSettings(d, seen, chooseA4);
             auto* printers = d.findChild<QComboBox*>("printers");
             ASSERT_TRUE(printers);
             printers->setCurrentIndex(printers->count() - 1);  // Print to File (PDF)
             printers->setCurrentIndex(printers->findText(test_support::PrivateCups::kQueue));
             inPageSettings(d, seen, confirm);
         },
         {"Letter landscape", "Letter landscape"},
         "Letter",
         kPreviewsLetterWide},
        {"A4 chosen for a document kept on A5",
         true,
         [](QPrintDialog& d, QStringList& seen) { inPageSettings(d, seen, chooseA4); },
         {"A5 portrait"},
         "A5",
         kKeptA5},
    };
    for (const Case& c : cases) {
        // The bar of the case before (it stays 8 s) is ended, so that this case's shows at once.
        delete nav->snacks().current();
        bars.clear();
        DocumentPreview* preview = openOn(c.keepsA5, c.what);
        auto* print = preview->findChild<QToolButton*>("previewPrint");
        ASSERT_TRUE(print) << c.what;
        QSignalSpy printed(preview, &DocumentPreview::printed);
        QStringList seen;
        const QString wrong = whileOpen<QPrintDialog>([print] { print->click(); },
                                                      [&](QPrintDialog& dialog) {
                                                          c.inDialog(dialog, seen);
                                                          dialog.accept();
                                                      });
        ASSERT_TRUE(wrong.isEmpty()) << c.what << ": " << wrong.toStdString();
        EXPECT_EQ(seen.join(" / ").toStdString(), c.seen.join(" / ").toStdString()) << c.what;
        ASSERT_TRUE(printed.wait(20000)) << c.what << ": lp did not end";

        const auto received = cups.nextJob();
        ASSERT_TRUE(received) << c.what << ": the printer got no job";
        expectPrinted(*received, c.printed, preview, c.what);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bars.empty(); }, 5000)) << c.what;
        EXPECT_EQ(QStringList(bars.begin(), bars.end()).join(" / ").toStdString(),
                  QStringLiteral("Sent to %1: %2 pages")
                      .arg(test_support::PrivateCups::kQueue)
                      .arg(c.printed.pages)
                      .toStdString())
            << c.what;
        if (const auto media = cups.mediaOf(c.what)) {
            EXPECT_EQ(*media, c.media) << c.what;
        }
        close();
    }
}

namespace {

// Print stays in the bar without a printer, disabled and saying why; Close and Escape close the
// preview.
TEST_F(Preview, PrintSaysWhyItIsOffAndThePreviewClosesByButtonOrEscape) {
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
    auto* print = preview->findChild<QToolButton*>("previewPrint");
    ASSERT_TRUE(print);
    EXPECT_EQ(print->isEnabled(), DocumentPreview::canPrint());
    if (!DocumentPreview::canPrint()) {
        EXPECT_EQ(print->toolTip(), "No printer is installed on this computer");
        EXPECT_EQ(print->accessibleDescription(), "No printer is installed on this computer");
    }
    nav->topDialog()->dismiss();
    QTest::qWait(50);

    const std::vector<std::pair<const char*, std::function<void(DocumentPreview*)>>> ways{
        {"Close",
         [](DocumentPreview* p) {
             QTest::mouseClick(p->findChild<QToolButton*>("previewClose"), Qt::LeftButton);
         }},
        {"Escape", [](DocumentPreview* p) { QTest::keyClick(p, Qt::Key_Escape); }},
    };
    for (const auto& [what, close] : ways) {
        auto* shown = open(new PrintPreview("result", QString("7"), recording()));
        QPointer<DialogOverlay> overlay = nav->topDialog();
        ASSERT_TRUE(overlay) << what;
        shown->setFocus();
        close(shown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay || overlay->isClosing(); }, 5000))
            << what;
        EXPECT_EQ(nav->topDialog(), nullptr) << what;
        QTest::qWait(50);
    }
}

// A result says above its pages what it lacks: the point table (then Point is 0 in every row) or
// any ranked participant (then the page says so too, above the empty table).
TEST_F(Documents, TheResultSaysAboveThePagesWhatItLacks) {
    struct Case {
        const char* what;
        std::function<void()> set;
        QString notice;
        bool onPage;
    };
    const std::vector<Case> cases{
        {"no point table", [] {}, noPointTableText(), false},
        {"a point table", [] { DB::rankPoint->put("1-aplus-ind", boxstore::Value("5")); }, "",
         false},
        {"nobody ranked",
         [] {
             DB::programList->put("5", record({{"id", "5"},
                                               {"programid", "7"},
                                               {"studentid", "21"},
                                               {"rank", "0"},
                                               {"grade", "aplus"}}));
         },
         noResultsText(), true},
    };
    for (const Case& c : cases) {
        c.set();
        DialogOverlay* dialog = showPrintPreview("result", QString("7"));
        ASSERT_TRUE(dialog) << c.what;
        auto* preview = qobject_cast<DocumentPreview*>(dialog->content());
        ASSERT_TRUE(preview) << c.what;
        built(preview);
        EXPECT_EQ(preview->notice(), c.notice) << c.what;
        EXPECT_EQ(preview->pageCount(), 1) << c.what;
        // The notice takes its line; the preview stays as tall as the dialog allows.
        QApplication::processEvents();
        EXPECT_GT(preview->height(), 0.8 * window.height()) << c.what;
        auto* notice = preview->findChild<QWidget*>("previewNotice");
        ASSERT_TRUE(notice) << c.what;
        EXPECT_EQ(notice->isVisible(), !c.notice.isEmpty()) << c.what;
        if (!c.notice.isEmpty()) {
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(notice);
            ASSERT_TRUE(alert) << c.what;
            EXPECT_EQ(alert->role(), QAccessible::AlertMessage) << c.what;
        }
        const auto page = print::PageRenderer::open(generateResultPrint(PageFormat::a4(), "7").pdf);
        ASSERT_TRUE(page) << c.what;
        EXPECT_EQ(page->text(0).contains(noResultsText()), c.onPage) << c.what;
        dialog->dismiss();
        QApplication::processEvents();
    }
}

// Printing a result whose Point column is all 0 for want of a point table asks first, once: No
// prints nothing and asks again next time; after Yes the print dialog opens at once.
TEST_F(Documents, PrintingASheetWithoutPointsAsksOnce) {
    DialogOverlay* dialog = showPrintPreview("result", QString("7"));
    ASSERT_TRUE(dialog);
    auto* preview = qobject_cast<DocumentPreview*>(dialog->content());
    ASSERT_TRUE(preview);
    built(preview);
    auto question = [this]() -> Question* {
        DialogOverlay* top = nav->topDialog();
        return top ? qobject_cast<Question*>(top->content()) : nullptr;
    };

    preview->print();
    QApplication::processEvents();
    ASSERT_TRUE(question());
    EXPECT_TRUE(question()->text().startsWith(noPointTableText()))
        << question()->text().toStdString();
    question()->answer(false);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    preview->print();
    QApplication::processEvents();
    Question* asked = question();
    ASSERT_TRUE(asked);
#ifdef Q_OS_WIN
    // Windows' print dialog is the system's own, out of the widgets' reach (without a printer it
    // ends at once): Yes goes on without asking again, and so does the next print.
    asked->answer(true);
    QTest::qWait(50);
    EXPECT_EQ(question(), nullptr);
    preview->print();
    QApplication::processEvents();
    EXPECT_EQ(question(), nullptr);
#else
    EXPECT_EQ(whileOpen<QPrintDialog>([asked] { asked->answer(true); },
                                      [](QPrintDialog& d) { d.reject(); }),
              "");
    QTest::qWait(50);
    // Asked once: the dialog now opens without a question.
    bool questioned = false;
    EXPECT_EQ(whileOpen<QPrintDialog>([preview] { preview->print(); },
                                      [&](QPrintDialog& d) {
                                          questioned = question() != nullptr;
                                          d.reject();
                                      }),
              "");
    EXPECT_FALSE(questioned);
#endif
}

}  // namespace

#include "print_preview_test.moc"
