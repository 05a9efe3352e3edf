/*
 * Wraps an input widget in a painted outline with a label that rests inside the box while the
 * field is empty and moves up into a gap in the outline otherwise. The field stays a real child
 * widget that handles its own input; the frame only watches its text, focus and enabled state and
 * repaints. An error message colours the frame and adds a line below the box, so the frame's fixed
 * height follows sizeHint() whenever that line comes or goes.
 */
#include "components/common/input_deco.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "components/common/theme.h"

namespace {
constexpr int kPadX = 12;       // text inset from the outline
constexpr int kLabelTop = 8;    // half the floating label's line: the outline starts here
constexpr int kBoxHeight = 48;  // height of the outlined box
constexpr int kGap = 4;         // clear space on each side of the floating label
constexpr int kErrorHeight = 20;
}  // namespace

OutlinedField::OutlinedField(const QString& label, QWidget* field, QWidget* parent)
    : QWidget(parent), label_(label), field_(field) {
    setObjectName(QStringLiteral("outlinedField"));
    field_->setParent(this);
    // Focus changes reach the field and not this frame, which has to repaint its outline and label
    // for them.
    field_->installEventFilter(this);
    if (auto* edit = qobject_cast<QLineEdit*>(field_)) {
        edit->setFrame(false);
        connect(edit, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    } else if (auto* combo = qobject_cast<QComboBox*>(field_)) {
        combo->setFrame(false);
        connect(combo, &QComboBox::currentTextChanged, this, qOverload<>(&QWidget::update));
    }
    setFocusProxy(field_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field_->show();
    if (!label_.isEmpty()) {
        // The visible label is only painted, so this hidden one ties its text to the field as a
        // buddy.
        auto* buddy = new QLabel(label_, this);
        buddy->setObjectName(QStringLiteral("outlinedFieldLabel"));
        buddy->setTextFormat(Qt::PlainText);
        buddy->setBuddy(field_);
        buddy->hide();
    }
}

bool OutlinedField::hasContent() const {
    if (auto* edit = qobject_cast<QLineEdit*>(field_)) return !edit->text().isEmpty();
    if (auto* combo = qobject_cast<QComboBox*>(field_)) return !combo->currentText().isEmpty();
    // Other kinds of widget count as filled, so their label always floats and is never drawn
    // across them.
    return true;
}

bool OutlinedField::isLabelFloating() const {
    // A text field floats its label as it takes the focus, making room for the cursor; a
    // drop-down has no cursor, and its label floating over an empty value would read as a blank
    // choice.
    if (qobject_cast<QComboBox*>(field_)) return hasContent();
    return field_->hasFocus() || hasContent();
}

void OutlinedField::setErrorText(const QString& message) {
    if (message == error_) return;
    error_ = message;
    updateGeometry();
    // The height is fixed, so a new hint alone would not change it: 56 without the message line,
    // 76 with it. After reserveMessageLine() it is 76 either way, and a message coming or going
    // moves nothing below.
    setFixedHeight(sizeHint().height());
    update();
}

void OutlinedField::reserveMessageLine() {
    lineReserved_ = true;
    updateGeometry();
    setFixedHeight(sizeHint().height());
}

QSize OutlinedField::sizeHint() const {
    const int w = std::max(200, field_->sizeHint().width() + 2 * kPadX);
    const bool line = lineReserved_ || !error_.isEmpty();
    return {w, kLabelTop + kBoxHeight + (line ? kErrorHeight : 0)};
}

QSize OutlinedField::minimumSizeHint() const { return {2 * kPadX + 60, sizeHint().height()}; }

QRect OutlinedField::outlineRect() const { return QRect(0, kLabelTop, width(), kBoxHeight); }

QFont OutlinedField::floatingFont() const {
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

void OutlinedField::resizeEvent(QResizeEvent*) {
    const QRect box = outlineRect().adjusted(kPadX, 1, -(kPadX - 4), -1);
    // The field is centred in the box at its preferred height, but at least 24 and at most the 46
    // left inside the outline. A hint of 30 leaves 16 over, so the field starts 8 below the top of
    // that space.
    const int h = std::min(box.height(), std::max(field_->sizeHint().height(), 24));
    field_->setGeometry(box.x(), box.y() + (box.height() - h) / 2, box.width(), h);
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
         event->type() == QEvent::EnabledChange))
        update();
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = field_->hasFocus();
    const bool floating = isLabelFloating();
    const bool error = !error_.isEmpty();
    // An error outranks focus, and the disabled colour below outranks both.
    QColor lineColor = error ? theme::failure : (focused ? theme::primary : QColor(Qt::black));
    if (!isEnabled()) lineColor = QColor(0, 0, 0, 97);
    const qreal lineWidth = focused || error ? 2.0 : 1.0;

    const QFont small = floatingFont();
    const QFontMetrics smallMetrics(small);
    const int labelWidth = smallMetrics.horizontalAdvance(label_);
    // A stroke is centred on its path, so the box shrinks by half the line width to keep the whole
    // stroke inside outlineRect().
    QRectF box = QRectF(outlineRect())
                     .adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    if (floating && !label_.isEmpty()) {
        // Cut the gap out of the outline where the floating label crosses it.
        QRegion clip(rect());
        // A label 40 wide is drawn from x 12 to 52 and the gap runs from 8 to 56. It is 16 high,
        // centred on the outline's top edge at 8.
        clip -= QRegion(kPadX - kGap, 0, labelWidth + 2 * kGap, kLabelTop * 2);
        p.setClipRegion(clip);
    }
    QPainterPath outline;
    outline.addRoundedRect(box, 4, 4);
    p.strokePath(outline, QPen(lineColor, lineWidth));
    p.setClipping(false);

    if (!label_.isEmpty()) {
        QColor labelColor =
            error ? theme::failure : (focused ? theme::primary : theme::secondaryText);
        if (!isEnabled()) labelColor = QColor(0, 0, 0, 97);
        p.setPen(labelColor);
        if (floating) {
            p.setFont(small);
            p.drawText(QRect(kPadX, 0, labelWidth + 1, kLabelTop * 2), Qt::AlignVCenter, label_);
        } else {
            p.setFont(font());
            // A parent paints before its children, so the resting label lies beneath the field and
            // shows only where the field leaves its background unpainted.
            p.drawText(field_->geometry().adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       label_);
        }
    }
    if (error) {
        p.setFont(small);
        p.setPen(theme::failure);
        p.drawText(QRect(kPadX, outlineRect().bottom() + 4, width() - 2 * kPadX, kErrorHeight - 4),
                   Qt::AlignLeft | Qt::AlignVCenter, error_);
    }
}

// The constructor leaves the height open; it is fixed here for the first time, and later by
// setErrorText() and reserveMessageLine().
OutlinedField* inputDeco(const QString& label, QWidget* field) {
    auto* frame = new OutlinedField(label, field);
    frame->setFixedHeight(frame->sizeHint().height());
    return frame;
}
