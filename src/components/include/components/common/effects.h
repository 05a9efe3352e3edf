#pragma once
// Small painted effects that a stylesheet cannot give: the ink ripple of tappable rows, cards and
// buttons, and soft material shadows.

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// A transparent layer over `target` that draws the ink ripple spreading from each press. It
// ignores the mouse, so the target still receives every click; it follows the target's size and
// dies with it.
class Ripple : public QWidget {
    Q_OBJECT
public:
    // Ink colour: white at 30 % suits coloured ground; use black at ~12 % on white cards.
    static Ripple* attach(QWidget* target, const QColor& ink = QColor(255, 255, 255, 77),
                          int cornerRadius = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ripple(QWidget* target, const QColor& ink, int cornerRadius);
    void start(const QPointF& center);
    void release();

    QColor ink_;
    int cornerRadius_;
    QPointF center_;
    qreal radius_ = 0;
    qreal opacity_ = 0;
    QVariantAnimation* spread_;
    QVariantAnimation* fade_;
};

// A soft shadow under `widget` for a material elevation in dp (2 for buttons, 6 for message bars,
// 24 for dialogs). Replaces any graphics effect the widget had.
void addShadow(QWidget* widget, int elevation);

// Paints, with `painter` on the parent of `caster`, the shadow addShadow(caster, elevation) would
// give it, so that the parent draws it under the child instead of a graphics effect rendering
// the child offscreen and blurring it on every paint (a dialog card: its first paint, and each
// hover or focus change inside it). The shadow is Qt's own, cast by a stand-in of the child's
// shape (its object name, style sheet and styled background); it is kept for the next paints and
// the next widgets of the same shape, and a long side takes the middle of a shorter one's shadow
// stretched, since beyond the corners the shadow along a side no longer changes.
void paintShadowOf(QPainter& painter, const QWidget* caster, int elevation);

// The shadow addShadow(widget, elevation) gives, for widgets that all look alike in outline:
// every widget given the same `look` (a name for everything their outline and transparency
// depend on besides their size) casts the same shadow at the same size, so it is rendered once,
// from the first of them painted, and not blurred again on each first paint. A longer side
// repeats the middle of a shorter one's shadow, as with paintShadowOf(), so the outline must
// not change along the middle of a side. Replaces any graphics effect the widget had.
void addKeptShadow(QWidget* widget, int elevation, const QString& look);
