/*
 * Builds the small widgets that pages are put together from: styled and wrapped labels, decorated
 * search fields, fixed gaps and filled buttons. Widgets made without a parent belong to the caller
 * until a layout or another widget takes them over. The buttons share one painted class and differ
 * in margins, colour and icon. Its size hint and its painting add up the same widths separately,
 * so a change to one belongs in the other too.
 */
#include "components/common/controls.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "components/common/effects.h"
#include "components/common/icons.h"
#include "components/common/theme.h"

namespace {
constexpr int kPaddingX = 16;  // the raised button's own side padding
constexpr int kIconSize = 24;
constexpr int kIconMarginLeft = 8;
constexpr int kBorder = 2;
constexpr int kRadius = 4;
const QColor kDisabledFill(0, 0, 0, 31);
const QColor kDisabledText(0, 0, 0, 97);
}  // namespace

QLabel* text(const QString& text, const TextStyle& style) {
    auto* label = new QLabel(text);
    applyTextStyle(label, style);
    return label;
}

// Works on copies of the label's own font and palette, so whatever the style leaves open stays as
// it was. Without a size the label keeps its present one; a fractional size is rounded to whole
// pixels, 14.5 to 15.
void applyTextStyle(QLabel* label, const TextStyle& style) {
    QFont f = label->font();
    f.setItalic(style.italic);
    if (style.size) f.setPixelSize(qRound(*style.size));
    f.setWeight(QFont::Weight(style.weight));
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.color);
    label->setPalette(p);
}

void setTitleWithDetail(QLabel* label, const QString& title, const QString& detail) {
    // Without a detail the title goes in as plain text, so a title such as "<b>" shows literally
    // and needs no escaping. The format is set each time because the same label may have held rich
    // text before.
    if (detail.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(title);
        label->setAccessibleName(title);
        return;
    }
    label->setTextFormat(Qt::RichText);
    // Left-to-right marks around the title, so that a name written right to left keeps its detail
    // after it (the digits of "#369" would otherwise join the name's run, reversed, to its left).
    label->setText(
        QStringLiteral("&lrm;%1&lrm; <span style=\"color: %2; font-weight: 400;\">%3</span>")
            .arg(title.toHtmlEscaped(), theme::secondaryText.name(QColor::HexArgb),
                 detail.toHtmlEscaped()));
    // The accessible name holds the unescaped words, free of the markup and direction marks above.
    label->setAccessibleName(title + QLatin1Char(' ') + detail);
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

// Remembers the last few measurements, since layouts ask for the same widths again and again and
// wrapping a text is costly. The text is part of the key, so a new text needs no clearing. When
// nothing matches, the slots are overwritten in turn, the oldest first.
int WrappedLabel::heightForWidth(int width) const {
    const QString now = text();
    for (const Height& h : heights_)
        if (h.width == width && h.text == now) return h.height;
    Height& slot = heights_[next_];
    next_ = (next_ + 1) % int(std::size(heights_));
    slot = Height{width, QLabel::heightForWidth(width), now};
    return slot.height;
}

void WrappedLabel::changeEvent(QEvent* event) {
    // What the text's height depends on besides the text and the width.
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            // Emptied before the base class handles the change, so that a height asked for
            // meanwhile is measured anew and not taken from the old font or margins.
            for (Height& h : heights_) h = Height{};
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}

void decorateSearchField(QLineEdit* field, const QIcon& searchIcon, bool clearButton) {
    if (!searchIcon.isNull()) {
        QAction* icon = field->addAction(searchIcon, QLineEdit::LeadingPosition);
        icon->setText(QStringLiteral("Search"));
    }
    // Enabling the button is what creates the clear action, so the lookup below has to follow it.
    // With clearButton false on a fresh field there is no action to find, and the null check
    // covers that.
    field->setClearButtonEnabled(clearButton);
    // The clear action is QLineEdit's own; its object name is how Qt itself finds it.
    if (auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(QStringLiteral("Clear search"));
}

QPushButton* textButton(const QString& label, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(objectName);
    button->setProperty("textButton", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* br(int height) {
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    gap->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return gap;
}

QWidget* brw(int width) {
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    gap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    return gap;
}

MaterialButton::MaterialButton(std::function<void()> action, const QString& label,
                               const QColor& color, const QString& iconName, QMargins labelMargins,
                               QWidget* parent)
    : QAbstractButton(parent),
      action_(std::move(action)),
      color_(color),
      iconName_(iconName),
      labelMargins_(labelMargins) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The argument has been moved from by now, so the member is tested. A button given no action
    // is disabled, and nothing is connected that would call an empty function.
    setEnabled(static_cast<bool>(action_));
    if (action_) connect(this, &QAbstractButton::clicked, this, [this] { action_(); });
    Ripple::attach(this, QColor(255, 255, 255, 77), kRadius);
    // Enabling a button that is already enabled sends no change event, so the first shadow has to
    // be asked for here.
    keepShadow();
}

void MaterialButton::keepShadow() {
    // The outline is the fill's rounded box; its colour's opacity is all the shadow depends on.
    // The disabled button's fill lets its shadow through, which the kept shadow does not match.
    if (isEnabled() && color_.alpha() == 255)
        addKeptShadow(this, 2, QStringLiteral("materialButton"));
    else
        addShadow(this, isEnabled() ? 2 : 0);
}

// Measuring and drawing both take the font from here; with different weights the label would be
// cut off or stand off centre.
QFont MaterialButton::labelFont() const {
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    return f;
}

// For a label W pixels wide and side margins of 20, the width is 2 * 16 + 20 + W + 20 = W + 72. An
// icon adds 8 + 24 to the width and keeps the height at 28 or more, its 24 pixels plus the border
// above and below.
QSize MaterialButton::sizeHint() const {
    const QFontMetrics fm(labelFont());
    int w =
        kPaddingX * 2 + labelMargins_.left() + fm.horizontalAdvance(text()) + labelMargins_.right();
    int h = labelMargins_.top() + fm.height() + labelMargins_.bottom();
    if (!iconName_.isEmpty()) {
        w += kIconMarginLeft + kIconSize;
        h = std::max(h, kIconSize + 2 * kBorder);
    }
    return {w, h};
}

void MaterialButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) keepShadow();
    QAbstractButton::changeEvent(event);
}

void MaterialButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is no press: the button acts once. (The default takes
    // it for a press, and the release after it would act a second time.)
    event->accept();
}

void MaterialButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // The pen is centred on the path, so the box is drawn in by half the border; the 2 pixel line
    // then ends exactly at the widget's edge and is not clipped.
    const QRectF box =
        QRectF(rect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    QColor fill = enabled ? color_ : kDisabledFill;
    if (enabled && underMouse()) fill = fill.lighter(108);
    p.fillPath(path, fill);
    if (enabled) p.strokePath(path, QPen(color_, kBorder));
    // The keyboard's place: a dark ring inside the border, so Tab shows where Space will press.
    if (enabled && hasFocus()) {
        // Drawn in by another 2 pixels, the ring covers pixels 2 to 4 from the edge, right inside
        // the border's 0 to 2.
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(kBorder, kBorder, -kBorder, -kBorder), kRadius - 1,
                            kRadius - 1);
        p.strokePath(ring, QPen(QColor(0, 0, 0, 140), 2));
    }

    const QColor fg = enabled ? QColor(Qt::white) : kDisabledText;
    const QFontMetrics fm(labelFont());
    // The side padding is left out here, as centring gives it back: at the hinted width of W + 72
    // the content takes W + 40, and x starts at 16. A wider button shares out the extra space
    // evenly.
    const int contentWidth = (iconName_.isEmpty() ? 0 : kIconMarginLeft + kIconSize) +
                             labelMargins_.left() + fm.horizontalAdvance(text()) +
                             labelMargins_.right();
    int x = (width() - contentWidth) / 2;
    if (!iconName_.isEmpty()) {
        x += kIconMarginLeft;
        p.drawPixmap(x, (height() - kIconSize) / 2, iconPixmap(iconName_, fg, kIconSize));
        x += kIconSize;
    }
    x += labelMargins_.left();
    p.setFont(labelFont());
    p.setPen(fg);
    // Text is clipped to this rectangle, so it gets one pixel more than its measured width.
    p.drawText(QRect(x, 0, fm.horizontalAdvance(text()) + 1, height()), Qt::AlignVCenter, text());
}

FxIconLargeButton::FxIconLargeButton(const QString& iconName, std::function<void()> onPressed,
                                     const QString& label, std::optional<QColor> color,
                                     QWidget* parent)
    : MaterialButton(std::move(onPressed), label, color.value_or(theme::primary), iconName,
                     QMargins(4, 13, 4, 13), parent) {}

// Side margins of 20 make up for the missing icon: 20 + 20 equals the 8 + 24 + 4 + 4 of the button
// with an icon, so both come out equally wide for the same label.
FxButtonLarge::FxButtonLarge(std::function<void()> onPressed, const QString& label, QWidget* parent)
    : MaterialButton(std::move(onPressed), label, theme::primary, QString(),
                     QMargins(20, 13, 20, 13), parent) {}
