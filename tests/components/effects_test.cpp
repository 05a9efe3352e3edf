// The shadow a parent paints under a child (paintShadowOf) against the graphics effect that
// addShadow() sets: the same pixels, for a dialog card short enough for its shadow to be rendered
// whole and for cards long enough that their sides repeat the middle of a shorter one's.

#include "components/common/effects.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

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

}  // namespace
