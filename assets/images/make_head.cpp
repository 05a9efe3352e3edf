// Draws head.png, the fest's header banner that tops every printed document.
//
// The banner is part of the repository; the build does not run this program. To redraw it after
// a change here, from the repository root:
//
//   g++ -std=c++20 -fPIC -o /tmp/make_head assets/images/make_head.cpp
//       $(pkg-config --cflags --libs Qt6Gui)          (one line)
//   QT_QPA_PLATFORM=offscreen /tmp/make_head assets assets/images/head.png
//
// It uses only the fonts vendored in assets/fonts, so the picture does not depend on the fonts
// installed on the machine that draws it.

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>

namespace {

// 2480 px is the width of A4 at 300 dpi, so the banner stays crisp across a printed page.
constexpr int kWidth = 2480;
constexpr int kHeight = 496;

const QColor kPrimary(0x62, 0x94, 0x8B);
const QColor kPrimaryDark(0x4A, 0x78, 0x70);
const QColor kPrimaryLight(0x78, 0xA8, 0x9F);
const QColor kAccent(0xC2, 0x43, 0x32);
const QColor kWhite(0xFF, 0xFF, 0xFF);

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

QString loadFamily(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        std::fprintf(stderr, "cannot load font %s\n", qPrintable(path));
        return {};
    }
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

// Concentric rings, as ripples spreading from a stage: the banner's only ornament.
void drawRings(QPainter& p, QPointF centre, double firstRadius, double step, int count,
               double alpha) {
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const double fade = 1.0 - double(i) / count;
        p.setPen(QPen(withAlpha(kWhite, alpha * fade), 5.0));
        const double r = firstRadius + i * step;
        p.drawEllipse(centre, r, r);
    }
}

// A small diamond, used as a bullet beside the subtitle.
void drawDiamond(QPainter& p, QPointF centre, double half, const QColor& colour) {
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - half);
    path.lineTo(centre.x() + half, centre.y());
    path.lineTo(centre.x(), centre.y() + half);
    path.lineTo(centre.x() - half, centre.y());
    path.closeSubpath();
    p.fillPath(path, colour);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_head ASSETS_DIR OUT.png\n");
        return 2;
    }
    const QString assets = QString::fromLocal8Bit(argv[1]);
    const QString titleFamily = loadFamily(assets + "/fonts/PlayfairDisplay-Regular.ttf");
    const QString textFamily = loadFamily(assets + "/fonts/Nunito-Bold.ttf");
    if (titleFamily.isEmpty() || textFamily.isEmpty()) return 1;

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Ground: the theme's primary colour, a little lighter in the middle where the name stands.
    QLinearGradient ground(0, 0, kWidth, 0);
    ground.setColorAt(0.0, kPrimaryDark);
    ground.setColorAt(0.5, kPrimary);
    ground.setColorAt(1.0, kPrimaryDark);
    p.fillRect(image.rect(), ground);
    QRadialGradient glow(QPointF(kWidth / 2.0, kHeight * 0.42), kWidth * 0.32);
    glow.setColorAt(0.0, withAlpha(kPrimaryLight, 0.55));
    glow.setColorAt(1.0, withAlpha(kPrimaryLight, 0.0));
    p.fillRect(image.rect(), glow);

    // Bottom band in the accent colour, under a thin white rule.
    const double bandHeight = 34;
    const double bandTop = kHeight - bandHeight;
    p.fillRect(QRectF(0, bandTop, kWidth, bandHeight), kAccent);
    p.fillRect(QRectF(0, bandTop - 10, kWidth, 5), withAlpha(kWhite, 0.85));

    // Ripples rising from the band near both ends, each around an accent half-disc like a sun
    // on the horizon.
    for (double x : {200.0, kWidth - 200.0}) {
        const QPointF centre(x, bandTop - 10);
        p.save();
        p.setClipRect(QRectF(0, 0, kWidth, bandTop - 10));
        drawRings(p, centre, 118, 60, 9, 0.24);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(centre, 84, 84);
        p.setBrush(withAlpha(kWhite, 0.9));
        p.drawEllipse(centre, 30, 30);
        p.restore();
    }

    // The fest's name.
    QFont title(titleFamily);
    title.setPixelSize(214);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(title);
    const QFontMetricsF titleMetrics(title);
    const QString name = QStringLiteral("Zelvari");
    const double titleBaseline = 250;
    const double titleWidth = titleMetrics.horizontalAdvance(name);
    p.setPen(withAlpha(QColor(0, 0, 0), 0.18));
    p.drawText(QPointF((kWidth - titleWidth) / 2 + 4, titleBaseline + 6), name);
    p.setPen(kWhite);
    p.drawText(QPointF((kWidth - titleWidth) / 2, titleBaseline), name);

    // Subtitle, in tracked capitals between two accent rules with diamond ends.
    QFont subtitleFont(textFamily);
    subtitleFont.setPixelSize(50);
    subtitleFont.setWeight(QFont::Bold);
    subtitleFont.setLetterSpacing(QFont::AbsoluteSpacing, 9);
    p.setFont(subtitleFont);
    const QFontMetricsF subMetrics(subtitleFont);
    const QString subtitle = QStringLiteral("STUDENTS\u2019 ARTS FEST \u2014 RESULTS");
    // The advance includes the tracking after the last letter; drop it so the text is centred.
    const double subWidth = subMetrics.horizontalAdvance(subtitle) - 9;
    const double subBaseline = 362;
    const double subLeft = (kWidth - subWidth) / 2;
    p.setPen(kWhite);
    p.drawText(QPointF(subLeft, subBaseline), subtitle);

    const double ruleY = subBaseline - subMetrics.capHeight() / 2;
    const double gap = 44;
    const double ruleLength = 230;
    for (int side : {-1, 1}) {
        const double inner = side < 0 ? subLeft - gap : subLeft + subWidth + gap;
        const double outer = inner + side * ruleLength;
        p.fillRect(QRectF(QPointF(std::min(inner, outer), ruleY - 3),
                          QPointF(std::max(inner, outer), ruleY + 3)),
                   kAccent);
        drawDiamond(p, QPointF(inner, ruleY), 13, kAccent);
        drawDiamond(p, QPointF(outer, ruleY), 9, kWhite);
    }

    p.end();
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
