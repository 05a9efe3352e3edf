/*
 * Builds the side menu as a fixed-width column: a clickable title, a row for each entry of
 * kMenuEntries and a footer. Clicks go to the Navigator that exists at that moment: the title
 * restarts it, a row opens the page for its key. The row whose key equals the menu's own is marked
 * as selected when it is built. Rows paint their own ground, icon and label, and carry a Ripple
 * for the press effect.
 */
#include "components/common/nav_menu.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/controls.h"
#include "components/common/effects.h"
#include "components/common/icons.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"

namespace {
constexpr int kEntryHeight = 52;
constexpr int kIconSize = 24;
constexpr int kPadX = 20;                        // icon inset from the panel's edge
constexpr int kLabelX = kPadX + kIconSize + 20;  // where the label starts
}  // namespace

NavMenu::NavMenu(const QString& menuKey, QWidget* parent) : QWidget(parent), menuKey_(menuKey) {
    setObjectName(QStringLiteral("navMenu"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(br(15));

    auto* title = new QPushButton(QStringLiteral("Zelvari"));
    title->setObjectName(QStringLiteral("navTitle"));
    title->setCursor(Qt::PointingHandCursor);
    title->setFocusPolicy(Qt::NoFocus);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(title, &QPushButton::clicked, this, [] {
        // Without a Navigator the click does nothing.
        if (Navigator* nav = Navigator::instance()) nav->restart();
    });
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(br(25));

    for (const MenuEntry& entry : kMenuEntries)
        column->addWidget(singleItem(QString::fromLatin1(entry.label),
                                     QString::fromLatin1(entry.icon),
                                     QString::fromLatin1(entry.key)));

    // Takes up the spare height, which keeps the entries at the top and the footer at the bottom.
    column->addStretch(1);
    auto* footer = new QLabel(QStringLiteral("Tambrix"));
    footer->setObjectName(QStringLiteral("navFooter"));
    footer->setAlignment(Qt::AlignCenter);
    column->addWidget(footer);
    column->addWidget(br(20));
}

NavEntry* NavMenu::singleItem(const QString& label, const QString& icon, const QString& key) {
    auto* row = new NavEntry(label, icon, key, key == menuKey_);
    // The key is captured by value, since the reference is no longer valid when a click comes.
    // openMenuKey() leaves the page alone when the key leads to the one already shown.
    connect(row, &QAbstractButton::clicked, this, [key] {
        if (Navigator* nav = Navigator::instance()) nav->openMenuKey(key);
    });
    return row;
}

NavEntry::NavEntry(const QString& label, const QString& icon, const QString& key, bool selected,
                   QWidget* parent)
    : QAbstractButton(parent), icon_(icon), key_(key), selected_(selected) {
    setObjectName(QStringLiteral("navEntry_") + key);
    setText(label);
    setFixedHeight(kEntryHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() tint in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    // The ripple is a child that follows the row's size and lets mouse events through, so the row
    // still gets its clicks.
    Ripple::attach(this);
}

QSize NavEntry::sizeHint() const {
    // The label starts at 20 + 24 + 20 = 64, so a text 80 pixels wide asks for 64 + 80 + 20 = 164.
    return {kLabelX + fontMetrics().horizontalAdvance(text()) + kPadX, kEntryHeight};
}

void NavEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The selected row is only tinted, so the panel behind shows through, while the others are
    // covered in the primary colour.
    if (selected_)
        p.fillRect(rect(), QColor(255, 255, 255, 61));  // white at 24 %
    else
        p.fillRect(rect(), theme::primary);
    if (underMouse()) p.fillRect(rect(), QColor(255, 255, 255, 20));
    p.drawPixmap(kPadX, (height() - kIconSize) / 2, iconPixmap(icon_, Qt::white, kIconSize));
    p.setPen(Qt::white);
    p.setFont(font());
    // The text is elided to the width of the rectangle it is drawn in, so a long label ends in an
    // ellipsis before the right padding.
    p.drawText(rect().adjusted(kLabelX, 0, -kPadX, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - kLabelX - kPadX));
}
