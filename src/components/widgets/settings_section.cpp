#include "components/widgets/settings_section.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "components/common/controls.h"
#include "components/common/effects.h"
#include "components/common/icons.h"
#include "components/common/theme.h"

namespace {
constexpr int kRadius = 10;
constexpr int kIconSize = 56;
constexpr int kPadding = 20;
}  // namespace

SettingsSection::SettingsSection(const QString& title, const QList<QWidget*>& lines, int height,
                                 std::function<void()> onTap, const QString& iconName,
                                 QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("settingsSection"));
    setText(title);
    setAccessibleName(title);
    // At least `height` tall, and taller where a narrow window wraps the lines: the text never
    // overlaps or is cut off.
    setMinimumHeight(height);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);

    auto* icon = new QLabel;
    icon->setPixmap(iconPixmap(iconName, theme::accent, kIconSize));
    icon->setFixedSize(kIconSize, kIconSize);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addStretch(1);
    column->addWidget(
        ::text(title, {.color = theme::onBackground, .italic = false, .size = 20, .weight = 700}));
    for (QWidget* line : lines) column->addWidget(line);
    column->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kPadding);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);

    // The card is one target: the children that only draw let every press through to the card
    // (and the ripple that watches it). Controls of their own (a button among the lines) and
    // the boxes that hold them keep their clicks.
    const auto interactive = [](const QWidget* w) { return w->focusPolicy() != Qt::NoFocus; };
    for (QWidget* child : findChildren<QWidget*>()) {
        bool holdsControl = interactive(child);
        for (const QWidget* inner : child->findChildren<QWidget*>())
            holdsControl = holdsControl || interactive(inner);
        child->setAttribute(Qt::WA_TransparentForMouseEvents, !holdsControl);
    }

    Ripple::attach(this, QColor(0, 0, 0, 31), kRadius);
    addShadow(this, 2);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void SettingsSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(card, Qt::white);
    if (hasFocus()) {
        p.setPen(QPen(theme::primary, 2));
        p.drawPath(card);
    }
}

void SettingsSection::keyPressEvent(QKeyEvent* event) {
    // Enter taps the card like Space (which the button handles itself).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
