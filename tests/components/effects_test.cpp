// The shadow a parent paints under a child (paintShadowOf) against the graphics effect that
// addShadow() sets: the same pixels, for a dialog card short enough for its shadow to be rendered
// whole and for cards long enough that their sides repeat the middle of a shorter one's; and a
// button's kept shadow (addKeptShadow) against the same effect.

#include "components/common/effects.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "components/common/controls.h"

namespace {

constexpr int kElevation = 24;
constexpr int kAround = 120;  // room for the shadow around the card

// A dimmed area holding a card, as the dialog overlay does; it paints the card's shadow itself
// when told to.
class Scrim : public QWidget {
public:
    Scrim(QSize cardSize, bool paintsShadow) : paintsShadow_(paintsShadow) {
        resize(cardSize + QSize(2 * kAround, 2 * kAround));
        card = new QWidget(this);
        card->setObjectName(QStringLiteral("dialogCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(
            QStringLiteral("#dialogCard { background: white; border-radius: 4px; }"));
        card->setGeometry(QRect(QPoint(kAround, kAround), cardSize));
        card->show();
        if (!paintsShadow_) addShadow(card, kElevation);
    }
    QImage picture() {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xFA, 0xFA, 0xFA));  // the page under the scrim
        render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    QWidget* card;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
        if (paintsShadow_) paintShadowOf(p, card, kElevation);
    }

private:
    bool paintsShadow_;
};

int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

TEST(CardShadow, PaintedByTheParentAsTheEffectDrawsIt) {
    for (const QSize size : {QSize(200, 150), QSize(961, 620), QSize(300, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        Scrim byEffect(size, false), byParent(size, true);
        const QImage expected = byEffect.picture(), painted = byParent.picture();
        // The shadow is there: below the card it is darker than the scrim alone.
        const QRgb scrimOnly = expected.pixel(2, 2);
        const QPoint below(kAround + size.width() / 2, kAround + size.height() + 8);
        EXPECT_LT(qRed(expected.pixel(below)), qRed(scrimOnly) - 10);
        // Qt's blur rounds on its own grid: one step of 255 apart at most.
        EXPECT_LE(largestDifference(expected, painted), 1);
    }
}

// A page holding one large button, its shadow drawn by Qt's effect or kept.
QImage pictureOfButton(int width, bool kept) {
    QWidget page;
    page.resize(width + 40, 90);
    page.setAutoFillBackground(true);
    auto* button = new FxButtonLarge([] {}, QStringLiteral("Save"), &page);
    button->setGeometry(20, 20, width, button->sizeHint().height());
    if (!kept) addShadow(button, 2);  // in place of the shadow the button keeps
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    page.render(&image);
    return image;
}

TEST(ButtonShadow, KeptShadowAsTheEffectDrawsIt) {
    // Wide enough and tall enough for its sides to repeat the middle of a shorter one's, and a
    // width twice over: the second paint takes the shadow kept from the first.
    const int bottom = 20 + FxButtonLarge([] {}, QStringLiteral("Save")).sizeHint().height();
    for (const int width : {24, 60, 90, 300, 90}) {
        SCOPED_TRACE(width);
        const QImage expected = pictureOfButton(width, false);
        const QImage kept = pictureOfButton(width, true);
        // The shadow is there: just below the button the page is darker than far from it.
        EXPECT_LT(qRed(expected.pixel(20 + width / 2, bottom + 1)), qRed(expected.pixel(2, 2)) - 4);
        EXPECT_LE(largestDifference(expected, kept), 1);
    }
}

}  // namespace
