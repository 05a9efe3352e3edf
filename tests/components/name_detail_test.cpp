// The aside of a participant's row (their result) and the name with its detail, painted whole
// when there is room for them.

#include "components/common/name_detail.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "components/common/theme.h"
#include "functions/text.h"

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

// Where each character of a joined line stands on screen: the middle of its cursor positions.
std::vector<qreal> visualCentres(const QString& line) {
    QTextLayout layout(line, QApplication::font());
    layout.beginLayout();
    QTextLine l = layout.createLine();
    l.setLineWidth(4000);
    layout.endLayout();
    std::vector<qreal> x;
    for (int i = 0; i < line.size(); ++i) x.push_back((l.cursorToX(i) + l.cursorToX(i + 1)) / 2);
    return x;
}

// A joined line shows its parts from the left in the order given, each whole between its
// separators: a right-to-left team's number stays with the team, and a right-to-left name first
// does not turn the line around.
TEST(JoinedNames, KeepEachPartBetweenItsSeparators) {
    const QStringList lines[] = {
        {"Muhsin Menon", QString::fromUtf8("كلية النور 2"), "MV24014"},
        {QString::fromUtf8("زينب النور"), "Team 2", "MV2419001"},
        {QString::fromUtf8("മുഹമ്മദ് സഫ്വാൻ"), QString::fromUtf8("مدرسة 12"), "MV7", "A+, 1"},
    };
    for (const QStringList& parts : lines) {
        const QString line = joinNameParts(parts);
        SCOPED_TRACE(line.toStdString());
        const std::vector<qreal> x = visualCentres(line);
        // The span of each part on screen, in logical order.
        qsizetype at = 0;
        qreal rightOfLast = -1;
        for (const QString& part : parts) {
            at = line.indexOf(part, at);
            ASSERT_GE(at, 0);
            const auto [lo, hi] = std::minmax_element(x.begin() + at, x.begin() + at + part.size());
            EXPECT_GT(*lo, rightOfLast) << part.toStdString() << " starts after the part before";
            rightOfLast = *hi;
            at += part.size();
        }
    }
}

}  // namespace
