// The aside of a participant's row (their result) and the name with its detail, painted whole
// when there is room for them.

#include "components/common/name_detail.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "components/common/theme.h"

namespace {

QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Every result a participant can have, in the sizes the lists use: where the line has room, the
// aside is drawn exactly as the whole text is, never with an ellipsis in place of its end.
TEST(Aside, IsPaintedWholeWhenTheLineHasRoom) {
    const QStringList grades = {"A+", "A", "B+", "B", "C+", "C", "no grade"};
    const QStringList ranks = {"1", "2", "3", "no rank"};
    for (const int pixels : {13, 14, 15, 16}) {
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        QFont small = font;
        small.setPixelSize(pixels - 2);
        for (const QString& grade : grades)
            for (const QString& rank : ranks) {
                const QString aside = grade + ", " + rank;
                SCOPED_TRACE((aside + " at " + QString::number(pixels) + " px").toStdString());
                const QRect line(0, 0, 600, 28);
                QImage painted = blank(line.size());
                QPainter p(&painted);
                const QRect rest = paintAside(&p, line, font, aside);
                p.end();

                // The whole text, right-aligned at the line's end in the same font and colour.
                QImage whole = blank(line.size());
                QPainter q(&whole);
                q.setFont(small);
                q.setPen(theme::secondaryText);
                q.drawText(line,
                           Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute |
                               Qt::TextForceLeftToRight,
                           aside);
                q.end();
                EXPECT_EQ(painted, whole);
                EXPECT_LT(rest.width(), line.width());
            }
    }
}

}  // namespace
