// The common controls: text styles, gaps, the two large buttons and the outlined decoration.

#include "components/common/controls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/input_deco.h"
#include "components/common/theme.h"
#include "functions/font_warnings.h"

namespace {

// The colour painted at (x, y) of the widget, drawn on its own.
QColor pixelAt(QWidget* w, int x, int y) {
    // This deletes the effect, so the widget stays without its shadow for the rest of the test.
    w->setGraphicsEffect(nullptr);  // the shadow lies outside the widget; sample the button itself
    // The arguments are in widget units but the grabbed image is in device pixels: at a ratio of
    // 2, the point (3, 10) is read at (6, 20).
    return w->grab().toImage().pixelColor(x * w->devicePixelRatio(), y * w->devicePixelRatio());
}

}  // namespace

TEST(Text, HasExactlyTheGivenStyle) {
    // The label has no parent, so the unique_ptr has to delete it.
    std::unique_ptr<QLabel> plain(text("Plain"));
    EXPECT_EQ(plain->text(), "Plain");
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_FALSE(plain->font().italic());
    EXPECT_EQ(plain->font().weight(), QFont::Normal);
    EXPECT_EQ(plain->font().pixelSize(), theme::kFontPixelSize);
    EXPECT_EQ(plain->font().family(), theme::kFontFamily);

    // A style that sets colour, slant, size and weight must leave the family alone. The weight 800
    // is the same number as QFont::ExtraBold.
    std::unique_ptr<QLabel> styled(
        text("Styled", {.color = theme::accent, .italic = true, .size = 18, .weight = 800}));
    EXPECT_EQ(styled->palette().color(QPalette::WindowText), theme::accent);
    EXPECT_TRUE(styled->font().italic());
    EXPECT_EQ(styled->font().pixelSize(), 18);
    EXPECT_EQ(styled->font().weight(), QFont::ExtraBold);
    EXPECT_EQ(styled->font().family(), theme::kFontFamily);
}

TEST(WrappedLabel, AnswersAsAWrappedQLabelAfterEveryChangeOfWhatItsHeightDependsOn) {
    // Heights are remembered per width: each change below must be seen, and each answer must be
    // the one a plain wrapped QLabel in the same state gives.
    WrappedLabel wrapped(QStringLiteral("Poem Recitation ശ്രീലക്ഷ്മി മേനോൻ فاطمة عبد الرحمن"));
    // The reference label. It gets the same changes as the wrapped one before each comparison,
    // otherwise the two would differ for reasons of their own.
    QLabel plain(wrapped.text());
    plain.setWordWrap(true);
    plain.setTextFormat(Qt::PlainText);
    const auto sameAtEveryWidth = [&](const char* step) {
        // The widths 90 and 40 come back at the end of the round, so they are asked once when new
        // and once when already known; both answers must match the reference.
        for (int width : {40, 90, 160, 400, 90, 40}) {
            SCOPED_TRACE(std::string(step) + " at " + std::to_string(width));
            EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width));
        }
    };
    sameAtEveryWidth("first");
    // Without this, a text that fitted on one line at 40 pixels would make the comparisons pass
    // without testing any wrapping.
    EXPECT_GT(wrapped.heightForWidth(40), wrapped.heightForWidth(400));  // it does wrap

    // The cast gives both list elements the same type, which the braced list needs for its type to
    // be deduced.
    for (QLabel* l : {static_cast<QLabel*>(&wrapped), &plain})
        l->setText(QStringLiteral("A much longer text that wraps onto more lines than before"));
    sameAtEveryWidth("new text");

    QFont big = wrapped.font();
    big.setPixelSize(30);
    wrapped.setFont(big);
    plain.setFont(big);
    sameAtEveryWidth("larger font");

    // Margins take from the width left for the text: at 40 pixels, a left margin of 28 leaves 12.
    // A height remembered from before this change would therefore be too small.
    wrapped.setContentsMargins(28, 4, 0, 4);
    plain.setContentsMargins(28, 4, 0, 4);
    sameAtEveryWidth("margins");
}

TEST(SearchField, ItsIconAndClearButtonsAreNamedForAssistiveTechnology) {
    struct Case {
        bool icon, clear;
        QStringList names;
    };
    for (const Case& c : {Case{true, true, {"Search", "Clear search"}},
                          Case{true, false, {"Search"}}, Case{false, true, {"Clear search"}}}) {
        QLineEdit field;
        // An empty QIcon stands for a field without the search icon.
        decorateSearchField(&field, c.icon ? iconOf("search", Qt::black) : QIcon(), c.clear);
        field.show();
        QTest::keyClicks(&field, "rene");  // the clear button shows once there is text
        QStringList names;
        // The field's buttons are child widgets of the line edit, so they can be found by type
        // without knowing how they were added.
        for (QAbstractButton* b : field.findChildren<QAbstractButton*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            ASSERT_TRUE(a);
            names << a->text(QAccessible::Name);
        }
        // Both lists are sorted because the order in which the children are found is not part of
        // what is tested.
        names.sort();
        QStringList want = c.names;
        want.sort();
        EXPECT_EQ(names, want) << c.icon << c.clear;
    }
}

TEST(Gaps, TakeTheirSizeInALayout) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    // Margins and spacing are set to zero so that the layout adds nothing of its own around the
    // gap.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* gap = br(25);
    layout->addWidget(gap);
    // The stretch takes up the other 275 of the 300 pixels.
    layout->addStretch();
    column.resize(100, 300);
    column.show();
    EXPECT_EQ(gap->height(), 25);
    std::unique_ptr<QWidget> wide(brw(40));
    // Equal minimum and maximum widths mean that a layout can neither squeeze nor widen the gap.
    EXPECT_EQ(wide->minimumWidth(), 40);
    EXPECT_EQ(wide->maximumWidth(), 40);
}

TEST(FxIconLargeButton, PaintsFillAndBorderInItsColour) {
    struct Case {
        std::optional<QColor> given;
        QColor expected;
    };
    // Without a colour the button must fall back to the primary one; with a colour it must use
    // exactly that.
    for (const Case& c :
         {Case{std::nullopt, theme::primary}, Case{theme::failure, theme::failure}}) {
        FxIconLargeButton button(
            "print", [] {}, "Print Result", c.given);
        // The button is in no layout, so it needs its size set before points are worked out from
        // its width and height.
        button.resize(button.sizeHint());
        EXPECT_EQ(button.color(), c.expected);
        // The samples are taken close to the top and bottom edges, since the icon and label in the
        // middle would cover the fill.
        const int midX = button.width() / 2;
        EXPECT_EQ(pixelAt(&button, midX, 1), c.expected) << "border";
        EXPECT_EQ(pixelAt(&button, midX, 5), c.expected) << "fill";
        EXPECT_EQ(pixelAt(&button, midX, button.height() - 5), c.expected) << "fill";
    }
}

TEST(LargeButtons, RunTheirActionOrAreDisabledWithoutOne) {
    // The two actions add 1 and 10, so the total tells which button ran and how often: 11 means
    // once each, whereas 2 or 20 would mean one of them ran twice.
    int presses = 0;
    FxIconLargeButton icon(
        "sync", [&] { ++presses; }, "Sync Participation");
    FxButtonLarge plain([&] { presses += 10; }, "Save");
    icon.show();
    plain.show();
    QTest::mouseClick(&icon, Qt::LeftButton);
    QTest::mouseClick(&plain, Qt::LeftButton);
    EXPECT_EQ(presses, 11);
    // A double click as the window system delivers it: press, release, double click, release.
    QTest::mousePress(&plain, Qt::LeftButton);
    QTest::mouseRelease(&plain, Qt::LeftButton);
    // The first press has already taken the count from 11 to 21. If the double click counted as
    // another press, the total would be 31.
    QTest::mouseDClick(&plain, Qt::LeftButton);
    QTest::mouseRelease(&plain, Qt::LeftButton);
    EXPECT_EQ(presses, 21) << "a double click is one press";

    // An empty function is what marks a button as having no action.
    FxIconLargeButton idleIcon("sync", {}, "Nothing");
    FxButtonLarge idlePlain({}, "Nothing");
    EXPECT_FALSE(idleIcon.isEnabled());
    EXPECT_FALSE(idlePlain.isEnabled());
    EXPECT_EQ(plain.color(), theme::primary);
}

TEST(LargeButtons, LeaveRoomForTheirLabel) {
    FxIconLargeButton icon(
        "sync", [] {}, "Sync Participation");
    FxButtonLarge plain([] {}, "Sync Participation");
    // The bounds are measured in the button's own font, so they move with it: a label 120 pixels
    // wide needs a button at least 192 wide. They are lower bounds, which leaves the button free
    // to ask for more.
    const QFontMetrics fm(icon.font());
    const int label = fm.horizontalAdvance("Sync Participation");
    // icon: padding 16 + margin 8 + icon 24 + 4 + label + 4 + padding 16
    EXPECT_GE(icon.sizeHint().width(), label + 72);
    EXPECT_GE(icon.sizeHint().height(), fm.height() + 26);
    // plain: padding 16 + 20 + label + 20 + padding 16
    EXPECT_GE(plain.sizeHint().width(), label + 72);
}

TEST(InputDeco, FloatsTheLabelWithFocusOrContentAndShowsErrors) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Neither control has a parent here; the decoration takes the edit in as its child, which is
    // checked below.
    auto* edit = new QLineEdit;
    OutlinedField* field = inputDeco("Search Programs", edit);
    auto* combo = new QComboBox;
    combo->addItems({"A+", "A"});
    // Adding items to an empty combo box selects the first one, which would count as content and
    // float the label from the start.
    combo->setCurrentIndex(-1);
    OutlinedField* drop = inputDeco("Grade", combo);
    layout->addWidget(field);
    layout->addWidget(drop);
    window.show();

    EXPECT_EQ(field->field(), edit);
    EXPECT_EQ(edit->parentWidget(), field);
    EXPECT_FALSE(field->isLabelFloating());
    edit->setText("dance");
    EXPECT_TRUE(field->isLabelFloating());
    edit->clear();
    EXPECT_FALSE(field->isLabelFloating());

    EXPECT_FALSE(drop->isLabelFloating());
    combo->setCurrentIndex(1);
    EXPECT_TRUE(drop->isLabelFloating());

    // The height without an error is the base for both checks: the error text must make the field
    // ask for more, and clearing it must bring back exactly this height.
    const int before = drop->height();
    drop->setErrorText("Please select a grade");
    EXPECT_GT(drop->sizeHint().height(), before);
    EXPECT_EQ(drop->errorText(), "Please select a grade");
    drop->setErrorText("");
    EXPECT_EQ(drop->sizeHint().height(), before);
}

// From the keyboard alone, the focused button must be seen: it carries a ring the others lack.
TEST(LargeButtons, ShowTheKeyboardFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Both buttons carry the same label, so with equal sizes the focus is the one thing that can
    // make the sampled pixels differ.
    auto* first = new FxButtonLarge([] {}, "Add Result");
    auto* second = new FxButtonLarge([] {}, "Add Result");
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only while its window is active, so the test cannot go on
    // before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    const int y = first->height() / 2;
    // The unfocused button gives the colour to compare with. The point lies 3 pixels in from the
    // left edge at mid-height, where the ring shows and the label does not reach.
    const QColor plain = pixelAt(second, 3, y);
    EXPECT_NE(pixelAt(first, 3, y), plain);
    second->setFocus();
    // Moving the focus must also remove the ring from the button that loses it.
    EXPECT_EQ(pixelAt(first, 3, y), plain);
    EXPECT_NE(pixelAt(second, 3, y), plain);
}

// A Malayalam name in the window font: Qt notes that Nunito lacks the script, and once the
// filter is in place that note never reaches standard error, while other warnings still do.
TEST(Theme, FontFallbackWarningsAreSilencedAndOthersPass) {
    // Static because a message handler is a plain function pointer, and a lambda with captures
    // cannot become one. The list outlives the test, so it is cleared first in case the test is
    // repeated in the same process.
    static QStringList seen;
    seen.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { seen << text; });
    // Grabbing the label renders it without showing it, which is enough to make Qt look up the
    // glyphs.
    const auto draw = [](int pixelSize) {
        QLabel label(QString::fromUtf8("\u0D2E\u0D32\u0D2F\u0D3E\u0D33\u0D02"));
        QFont font(QStringLiteral("Nunito"));
        font.setPixelSize(pixelSize);  // sizes no other test draws: the font is looked up afresh
        label.setFont(font);
        label.grab();
    };
    draw(37);
    const bool notedWithoutFilter = seen.join('\n').contains("OpenType support missing");
    seen.clear();
    // Installed after the recording handler, so whatever the filter lets through ends up in the
    // list.
    silenceFontFallbackWarnings();
    draw(39);
    qWarning("another warning");
    // Puts the handler from before the test back, which removes both the recorder and the filter,
    // so failures below are reported without either.
    qInstallMessageHandler(before);
    // Shows that the note does appear without the filter; otherwise the next check would pass even
    // if the filter did nothing.
    EXPECT_TRUE(notedWithoutFilter) << "the note this filter is for";
    EXPECT_FALSE(seen.join('\n').contains("OpenType")) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains("another warning"));
}

// Each weight the screens ask of the application face is drawn in that face's own file (the
// menu and the buttons ask SemiBold), not in the nearest of Regular and Bold.
TEST(Theme, EachWeightOfTheApplicationFaceFindsItsOwnFace) {
    const struct {
        QFont::Weight weight;
        const char* style;
    } cases[] = {{QFont::Normal, "Regular"},
                 {QFont::Medium, "Medium"},
                 {QFont::DemiBold, "SemiBold"},
                 {QFont::Bold, "Bold"},
                 {QFont::ExtraBold, "ExtraBold"}};
    for (const auto& c : cases) {
        QFont font(QString::fromLatin1(theme::kFontFamily));
        font.setPixelSize(15);
        font.setWeight(c.weight);
        const QFontInfo found(font);
        EXPECT_EQ(found.family(), theme::kFontFamily) << c.style;
        EXPECT_EQ(found.styleName(), c.style);
        EXPECT_EQ(found.weight(), c.weight) << c.style;
    }
}
