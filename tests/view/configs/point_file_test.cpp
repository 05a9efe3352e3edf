// The "Point Table File" card: its controls, the file written by export, and import with its
// preview, confirmation, cancellation and refusals, against a point table in a temporary store.

#include "view/configs/point_file.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/widgets/settings_section.h"
#include "models/db.h"
#include "view/configs/configs.h"

namespace {

// Every test starts with two stored values, 10 and 4; the other 54 keys are absent and read as 0.
// The expected previews and counts below rest on this.
class PointFileCard : public testing::Test {
protected:
    QTemporaryDir dir;
    boxstore::Store store{dir.filePath("store").toStdString()};
    QWidget window;
    Navigator* nav = new Navigator(&window);
    std::vector<std::pair<QString, QColor>> bars;

    void SetUp() override {
        DB::rankPoint = &store.open("rankPointBox");
        DB::rankPoint->put("1-aplus-ind", boxstore::Value("10"));
        DB::rankPoint->put("2-b-grp", boxstore::Value("4"));
        window.resize(1280, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject::connect(&nav->snacks(), &SnackQueue::shown,
                         [this](const QString& m, const QColor& c) { bars.emplace_back(m, c); });
    }
    void TearDown() override { DB::rankPoint = nullptr; }

    // The marker keeps a missing key apart from a stored empty text, which an import can produce.
    QString stored(const char* key) const {
        const auto v = DB::rankPoint->get(key);
        return v ? QString::fromStdString(v->asText()) : QStringLiteral("<absent>");
    }
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // The file is closed when `f` goes out of scope, so its bytes are on disk before the path is
    // used.
    QString write(const char* name, const QByteArray& bytes) const {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Another desk's table: this one's export with two values changed.
    QByteArray otherDesk() const {
        // Works on a table object read from the box, so the changes reach the file's bytes and not
        // the store. The first value goes from 10 to 12 and the second from an absent 0 to empty;
        // 2-b-grp keeps its 4.
        PointTable table = PointTable::read(*DB::rankPoint);
        table.set("1-aplus-ind", "12");
        table.set("0-nograde-grp", "");
        return pointTableJson(table);
    }
    // Goes in behind the file dialog with a ready path. A refused file also opens this dialog,
    // with a message in place of the changes, so a non-null result does not mean that the file was
    // accepted.
    PointFileImport* openImport(const QString& path) {
        DialogOverlay* overlay = importPointTableFrom(path);
        return overlay ? qobject_cast<PointFileImport*>(overlay->content()) : nullptr;
    }
    // Lets the message bars asked for so far reach `bars`.
    void settle() { QTest::qWait(SnackQueue::kDurationMs * int(nav->snacks().waiting() + 1)); }
};

TEST_F(PointFileCard, TheSettingsScreenHasTheCardWithTwoNamedKeyboardActions) {
    Settings settings;
    auto* card = settings.findChild<SettingsSection*>("pointTableFileCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), "Point Table File");
    for (const auto& [name, label] :
         {std::pair{"exportPointTable", "Export…"}, std::pair{"importPointTable", "Import…"}}) {
        auto* button = settings.findChild<QPushButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->text(), QString::fromUtf8(label));
        // The policy is a set of flags, so the Tab bit is tested instead of comparing the whole
        // value.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name;
    }
}

// The card's buttons answer the mouse: a click through the window opens each file dialog, and
// the answer ends in a message bar.
TEST_F(PointFileCard, ExportAndImportAnswerAClickThroughTheirFileDialogs) {
    // A native dialog would not be among Qt's widgets, and the search below could not find or fill
    // it. The attribute belongs to the application and stays set for tests that run later in this
    // process.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto* settings = new Settings;
    nav->replacePage(settings);
    // Lets the layout settle, since the clicks are aimed at the buttons' positions in the window.
    QTest::qWait(20);
    // The event goes to the window, and Qt picks the widget under the point. A button covered by
    // something else would miss the click, which sending it straight to the button would hide.
    const auto clickThroughWindow = [this](QWidget* w) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          w->mapTo(&window, w->rect().center()));
    };
    // Clicks the button, answers its file dialog with `path` and waits for the dialog to go.
    const auto answer = [&](const char* button, QFileDialog::AcceptMode mode, const QString& path) {
        clickThroughWindow(settings->findChild<QPushButton*>(button));
        QFileDialog* dialog = nullptr;
        // The dialog may appear only after the click has returned, so the top-level widgets are
        // polled until a visible file dialog is among them.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        })) << button;
        if (!dialog) return;
        EXPECT_EQ(dialog->acceptMode(), mode);
        // Typed into the dialog's name field and confirmed with Enter, as a user answers it.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        // A fatal failure here leaves only this lambda, not the test; the waits after each call
        // then report that nothing happened.
        ASSERT_TRUE(name);
        name->setFocus();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    };

    const QString exported = dir.filePath("shared.json");
    answer("exportPointTable", QFileDialog::AcceptSave, exported);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(exported); }));
    settle();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].first, "Point table exported to " + QDir::toNativeSeparators(exported));

    // The file is written while the table still holds 10, so it differs from the table in two
    // values.
    answer("importPointTable", QFileDialog::AcceptOpen, write("desk2.json", otherDesk()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->openDialogs().size() == 1; }));
    auto* preview = qobject_cast<PointFileImport*>(nav->openDialogs()[0]->content());
    ASSERT_TRUE(preview);
    // The preview lies inside the main window, so the same click through the window reaches its
    // button.
    clickThroughWindow(preview->findChild<QPushButton*>("pointImportConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->openDialogs().isEmpty(); }));
    settle();
    // The bars add up over the test: the first is from the export, the second from the import.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].first, "Point table imported: 2 values changed");
    EXPECT_EQ(stored("1-aplus-ind"), "12");
}

// At the smallest window the application supports, the card's lines and buttons all show
// whole, one under the other.
TEST_F(PointFileCard, AtTheSmallestWindowNothingOnTheCardOverlapsOrIsCut) {
    window.resize(1000, 700);
    auto* settings = new Settings;
    nav->replacePage(settings);
    QTest::qWait(50);
    auto* card = settings->findChild<SettingsSection*>("pointTableFileCard");
    ASSERT_TRUE(card);
    QList<QWidget*> parts;
    // Labels without text are skipped because they have nothing that could be cut off.
    for (QWidget* w : card->findChildren<QWidget*>())
        if ((qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty()) ||
            qobject_cast<QPushButton*>(w))
            parts << w;
    // Without this minimum, the checks below would pass on an empty list.
    ASSERT_GE(parts.size(), 4);  // title, line, two buttons
    for (QWidget* w : parts) {
        // Parts may sit at different depths, so their rectangles are mapped to the card's
        // coordinates before they are compared.
        const QRect r(w->mapTo(card, QPoint(0, 0)), w->size());
        const auto* label = qobject_cast<QLabel*>(w);
        SCOPED_TRACE(label ? label->text().toStdString() : w->objectName().toStdString());
        EXPECT_TRUE(card->rect().contains(r));
        // A wrapped text needs more height the narrower it gets, so its need is worked out for the
        // width it really has. Other parts are measured by their size hint.
        const int needed =
            w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        EXPECT_GE(w->height(), needed);
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        for (QWidget* other : parts) {
            // A container and the parts inside it share the same area by nature, so such pairs are
            // not overlaps.
            if (other == w || other->isAncestorOf(w) || w->isAncestorOf(other)) continue;
            const QRect o(other->mapTo(card, QPoint(0, 0)), other->size());
            EXPECT_FALSE(r.intersects(o));
        }
    }
}

TEST_F(PointFileCard, ExportWritesTheTableFileAndNamesIt) {
    const QString path = dir.filePath("points.json");
    ASSERT_TRUE(exportPointTableTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must match the table's JSON byte for byte, so defaults and stored values alike are
    // covered.
    EXPECT_EQ(f.readAll(), pointTableJson(PointTable::read(*DB::rankPoint)));

    // The export does not create missing folders; it returns false and reports the failure in a
    // bar.
    EXPECT_FALSE(exportPointTableTo(dir.filePath("missing/folder/points.json")));
    // Bars are shown one after another, so the wait is one display time for each waiting bar plus
    // one for the bar on screen.
    settle();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_TRUE(bars[0].first.contains("points.json"));
    EXPECT_EQ(bars[0].second, theme::progress);
    EXPECT_TRUE(bars[1].first.startsWith("Could not write the point table"));
    EXPECT_EQ(bars[1].second, theme::failure);
}

TEST_F(PointFileCard, ImportPreviewsOldAndNewAndStoresOnlyOnConfirmation) {
    const QString path = write("desk2.json", otherDesk());

    PointFileImport* preview = openImport(path);
    ASSERT_TRUE(preview);
    auto* list = preview->findChild<QListWidget*>("pointImportChanges");
    ASSERT_TRUE(list);
    // Only differences are listed: 2-b-grp is in the file with the same 4 and gets no row.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "A+, rank 1, Individual (1-aplus-ind): 10 → 12");
    // The key is absent from the table, so its old value reads 0. An empty text is a value of its
    // own, which makes this a change.
    EXPECT_EQ(list->item(1)->text(), "No Grade, rank No Rank, Group (0-nograde-grp): 0 → (empty)");
    QTest::mouseClick(preview->findChild<QPushButton*>("pointImportCancel"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->openDialogs().isEmpty(); }));
    EXPECT_EQ(stored("1-aplus-ind"), "10") << "cancel stores nothing";

    preview = openImport(path);
    ASSERT_TRUE(preview);
    auto* confirm = preview->findChild<QPushButton*>("pointImportConfirm");
    ASSERT_TRUE(confirm);
    // Space presses the button that has the focus, so this covers confirming without a mouse.
    confirm->setFocus();
    QTest::keyClick(confirm, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->openDialogs().isEmpty(); }));
    EXPECT_EQ(stored("1-aplus-ind"), "12");
    EXPECT_EQ(stored("0-nograde-grp"), "");
    // A value equal on both sides comes through the import unchanged.
    EXPECT_EQ(stored("2-b-grp"), "4");

    // The same file again changes nothing and offers nothing to confirm.
    preview = openImport(path);
    ASSERT_TRUE(preview);
    // With no differences left there is no confirm button, only the message.
    EXPECT_FALSE(preview->findChild<QPushButton*>("pointImportConfirm"));
    EXPECT_TRUE(preview->findChild<QLabel*>("pointImportMessage")->text().contains("same values"));
}

TEST_F(PointFileCard, ABadFileIsRefusedWithItsReasonAndNothingStored) {
    QByteArray letters = otherDesk();
    // Spoils one value in an otherwise valid export, so the refusal has to come from checking the
    // values and not from parsing.
    letters.replace("\"12\"", "\"1x\"");
    // One file for each kind of refusal: text that does not parse, a value with a letter, a key
    // with an unknown rank, and a path where no file exists. Where one entry is at fault, the
    // reason names its key.
    const std::pair<QString, const char*> files[] = {
        {write("notes.txt", "points: 12"), "not JSON"},
        {write("letters.json", letters), "1-aplus-ind"},
        {write("unknown.json", "{\"9-aplus-ind\": \"3\"}"), "\"9-aplus-ind\""},
        {dir.filePath("absent.json"), "cannot be read"},
    };
    for (const auto& [path, reason] : files) {
        SCOPED_TRACE(path.toStdString());
        PointFileImport* dialog = openImport(path);
        ASSERT_TRUE(dialog);
        const QString message = dialog->findChild<QLabel*>("pointImportMessage")->text();
        EXPECT_TRUE(message.contains("not a point table") && message.contains(reason))
            << message.toStdString();
        EXPECT_FALSE(dialog->findChild<QPushButton*>("pointImportConfirm"));
        // Closed before the next file, so that front() is the dialog of the current case.
        nav->openDialogs().front()->dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav->openDialogs().isEmpty(); }));
    }
    EXPECT_EQ(stored("1-aplus-ind"), "10");
    // letters.json also holds a valid change that would add 0-nograde-grp. The count staying at
    // two shows that one bad entry rejects the whole file.
    EXPECT_EQ(DB::rankPoint->count(), 2u);
}

TEST_F(PointFileCard, AFailedStoreShowsARedMessage) {
    // The preview is opened while the box still works, because it compares the file with the
    // stored values.
    PointFileImport* preview = openImport(write("desk2.json", otherDesk()));
    ASSERT_TRUE(preview);
    // Closing the box between preview and confirmation makes the store fail at the last step,
    // without a limit on the file size.
    DB::rankPoint->close();
    QTest::mouseClick(preview->findChild<QPushButton*>("pointImportConfirm"), Qt::LeftButton);
    settle();
    // A single bar means that the failure is not accompanied by a message of success.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars[0].first.startsWith("Could not store the imported point table"));
    EXPECT_EQ(bars[0].second, theme::failure);
}

}  // namespace
