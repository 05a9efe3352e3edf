// The print preview dialogs over fake document builders that record the formats they are asked
// for and answer with small PDFs of exactly that size.

#include "components/common/print_preview.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "components/common/navigation.h"
#include "models/db.h"

namespace {

// A PDF of `pages` pages of the format's size, each saying its number.
QByteArray tinyPdf(const PageFormat& format, int pages) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const bool wide = format.width > format.height;
    writer.setPageLayout(QPageLayout(
        QPageSize(
            QSizeF(std::min(format.width, format.height), std::max(format.width, format.height)),
            QPageSize::Point),
        wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("Page %1").arg(i + 1));
    }
    painter.end();
    return buffer.data();
}

class Preview : public testing::Test {
protected:
    QWidget window;
    Navigator* nav = new Navigator(&window);
    std::vector<PageFormat> calls;
    QByteArray lastPdf;
    int pages = 2;
    std::vector<QString> bars;

    void SetUp() override {
        window.resize(1600, 1000);
        window.show();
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
        return preview;
    }
    // The shown pages' width : height.
    static double shownAspect(DocumentPreview* preview) {
        const QPixmap page = preview->findChild<QLabel*>("previewPage")->pixmap();
        return double(page.width()) / page.height();
    }
};

TEST_F(Preview, StartsOnA4PortraitAndEveryFormatOrOrientationChangeRebuildsAtThatSize) {
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].width, 595.275590551181, 1e-9);
    EXPECT_NEAR(calls[0].height, 841.8897637795275, 1e-9);
    EXPECT_EQ(preview->pageCount(), 2);
    EXPECT_TRUE(preview->message().isEmpty());
    EXPECT_NEAR(shownAspect(preview), 595.28 / 841.89, 0.01);

    auto* format = preview->findChild<QComboBox*>("previewFormat");
    auto* landscape = preview->findChild<QToolButton*>("previewLandscape");
    ASSERT_TRUE(format && landscape);
    ASSERT_EQ(format->count(), 2);
    EXPECT_EQ(format->itemText(0), "A4");
    EXPECT_EQ(format->itemText(1), "Letter");

    struct Step {
        const char* what;
        std::function<void()> act;
        double width, height;
    };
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
        ASSERT_EQ(calls.size(), before + 1) << step.what;
        EXPECT_NEAR(calls.back().width, step.width, 1e-9) << step.what;
        EXPECT_NEAR(calls.back().height, step.height, 1e-9) << step.what;
        EXPECT_EQ(preview->pageCount(), 2) << step.what;
        EXPECT_NEAR(shownAspect(preview), step.width / step.height, 0.01) << step.what;
    }
}

TEST_F(Preview, BuilderFailureShowsItsTextAndUnrenderableBytesShowUnableToDisplay) {
    Document next{{}, "Student 12 of program 7 is missing"};
    auto* preview = open(new PrintPreview("participant", QString("7"), [&](const PageFormat& f) {
        calls.push_back(f);
        return next;
    }));
    EXPECT_EQ(preview->message(), "Student 12 of program 7 is missing");
    EXPECT_EQ(preview->pageCount(), 0);

    // Each change builds again and shows what that build gives.
    auto* format = preview->findChild<QComboBox*>("previewFormat");
    const std::vector<std::pair<Document, QString>> outcomes{
        {{"%PDF-1.4 not really", {}}, "Unable to display the document"},
        {{tinyPdf(PageFormat{612, 792}, 1), {}}, ""},
        {{{}, "No program 7"}, "No program 7"},
        {{QByteArray(), {}}, "Unable to display the document"},
    };
    for (const auto& [document, shown] : outcomes) {
        next = document;
        format->setCurrentIndex(1 - format->currentIndex());
        QApplication::processEvents();
        EXPECT_EQ(preview->message(), shown);
        EXPECT_EQ(preview->pageCount(), shown.isEmpty() ? 1 : 0) << shown.toStdString();
    }
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(nav->openDialogs().size(), 1);
    EXPECT_TRUE(bars.empty());
}

TEST_F(Preview, PanelIsThreeTenthsOfTheWindowAndFollowsItsResizes) {
    auto standings = std::make_shared<const Standings>();
    auto* preview = open(new TeamPrintPreview("all", standings, recording()));
    DialogOverlay* dialog = nav->openDialogs().value(0);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(preview->width(), 480);
    EXPECT_EQ(dialog->card()->width(), 480);
    EXPECT_LE(dialog->card()->height(), window.height());

    window.resize(1000, 700);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(preview->width(), 300);
    EXPECT_EQ(dialog->card()->width(), 300);
    EXPECT_LE(dialog->card()->height(), 700);
    // The pages are drawn again at the new width.
    EXPECT_LT(preview->findChild<QLabel*>("previewPage")->pixmap().width(), 300);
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
            EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->objectName().toStdString();
        }
    QStringList expected{"previewShare", "previewFormat", "previewLandscape"};
    if (DocumentPreview::canPrint()) expected.prepend("previewPrint");
    EXPECT_EQ(order, expected);
}

TEST_F(Preview, ShareSavesTheDocumentOfTheCurrentFormatUnderTheNameChosen) {
    QTemporaryDir dir;
    auto* preview = open(new PrintPreview("result", QString("7"), recording()));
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
    QTest::mouseClick(preview->findChild<QToolButton*>("previewShare"), Qt::LeftButton);
    EXPECT_EQ(QFileInfo(offered).fileName(), "document.pdf");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The share action builds the document afresh for the format shown, and saves those bytes.
    EXPECT_NEAR(calls.back().width, 612, 1e-9);
    EXPECT_NEAR(calls.back().height, 792, 1e-9);
    EXPECT_EQ(saved.readAll(), lastPdf);
}

// The dialogs over the real builders, reading a small fest from boxes in a temporary directory.
class Documents : public Preview {
protected:
    QTemporaryDir dir;
    boxstore::Store store{dir.filePath("store").toStdString()};

    static boxstore::Value record(
        std::initializer_list<std::pair<const char*, const char*>> fields) {
        boxstore::Value::Map map;
        for (const auto& [k, v] : fields) map.emplace_back(boxstore::Value(k), boxstore::Value(v));
        return boxstore::Value::map(std::move(map));
    }
    void SetUp() override {
        Preview::SetUp();
        DB::program = &store.open("programBox");
        DB::students = &store.open("studentsBox");
        DB::programList = &store.open("programListBox");
        DB::campus = &store.open("campusBox");
        DB::rankPoint = &store.open("rankPointBox");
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
        DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
    }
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
        EXPECT_EQ(preview->message(), c.message) << c.what;
        EXPECT_EQ(preview->pageCount(), c.message.isEmpty() ? 1 : 0) << c.what;
        dialog->dismiss();
        QApplication::processEvents();
    }
    EXPECT_TRUE(bars.empty());
}

}  // namespace
