/*
 * Builds the side menu: a title that goes back to the start, a row for each of kMenuEntries and a
 * footer. A click, Enter and Ctrl with a digit all end in a row's clicked signal, whose handler
 * passes the row's key to the Navigator. The highlight is settled when a row is made, by comparing
 * its key with the menu's. The rows paint themselves and find their neighbours through their
 * common parent.
 */
#include "components/common/nav_menu.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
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
    // A plain QWidget subclass does not paint a style sheet's background without this.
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
    // In the Tab chain but not taken by a click, so a click on the menu leaves the focus where
    // the page put it.
    title->setFocusPolicy(Qt::TabFocus);
    title->setAccessibleDescription(
        QStringLiteral("Back to the first screen, downloading everything again"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The Navigator is looked up at the click, not while the menu is built; with none, the click
    // does nothing.
    connect(title, &QPushButton::clicked, this, [] {
        if (Navigator* nav = Navigator::instance()) nav->restart();
    });
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(br(25));

    int number = 0;
    for (const MenuEntry& entry : kMenuEntries) {
        NavEntry* row = singleItem(QString::fromLatin1(entry.label),
                                   QString::fromLatin1(entry.icon), QString::fromLatin1(entry.key));
        column->addWidget(row);
        // Ctrl+1 … Ctrl+8 open the entries' pages from anywhere on the page; an open dialog
        // keeps the keyboard, so they do nothing then.
        const QKeySequence keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + number++));
        const QString keyText = keys.toString(QKeySequence::NativeText);
        row->setToolTip(QStringLiteral("%1 (%2)").arg(row->text(), keyText));
        row->setAccessibleDescription(QStringLiteral("Opens %1; %2").arg(row->text(), keyText));
        auto* shortcut = new QShortcut(keys, this);
        // A shortcut is matched before its key press reaches a widget, so the Navigator's hold on
        // the keyboard does not stop it: the open dialog has to be asked about here.
        connect(shortcut, &QShortcut::activated, row, [row] {
            Navigator* nav = Navigator::instance();
            if (nav && !nav->topDialog()) row->click();
        });
    }

    column->addStretch(1);
    auto* footer = new QLabel(QStringLiteral("Tambrix"));
    footer->setObjectName(QStringLiteral("navFooter"));
    footer->setAlignment(Qt::AlignCenter);
    column->addWidget(footer);
    column->addWidget(br(20));
}

// The row is made without a parent; adding it to the column gives it to the menu.
NavEntry* NavMenu::singleItem(const QString& label, const QString& icon, const QString& key) {
    auto* row = new NavEntry(label, icon, key, key == menuKey_);
    // The key is captured by copy, as the caller's string is a temporary gone before the first
    // click. If the page is already showing, openMenuKey() leaves it alone.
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
    // In the Tab chain but not taken by a click (see the title).
    setFocusPolicy(Qt::TabFocus);
    // Repaints the row as the pointer enters and leaves, which the underMouse() tint needs.
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    Ripple::attach(this);
}

QSize NavEntry::sizeHint() const {
    return {kLabelX + fontMetrics().horizontalAdvance(text()) + kPadX, kEntryHeight};
}

void NavEntry::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The keypad's Enter carries KeypadModifier, so that one is let through; with Ctrl,
            // Shift or Alt the key goes to the base class.
            if (event->modifiers() & ~Qt::KeypadModifier) break;
            click();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (event->modifiers() & ~Qt::KeypadModifier) break;
            // Siblings come in the order they were added, so the row needs a parent. There is no
            // wrapping: Up on the first row gives -1 and moves nothing, yet the key is still used
            // up.
            const auto rows = parentWidget()->findChildren<NavEntry*>(Qt::FindDirectChildrenOnly);
            const qsizetype at = rows.indexOf(this) + (event->key() == Qt::Key_Down ? 1 : -1);
            if (at >= 0 && at < rows.size()) rows[at]->setFocus(Qt::TabFocusReason);
            return;
        }
        default:
            break;
    }
    QAbstractButton::keyPressEvent(event);
}

void NavEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (selected_)
        p.fillRect(rect(), QColor(255, 255, 255, 61));  // white at 24 %
    else
        p.fillRect(rect(), theme::primary);
    // Laid over either ground, so the selected row shows the pointer too.
    if (underMouse()) p.fillRect(rect(), QColor(255, 255, 255, 20));
    if (hasFocus()) {
        // The keyboard's place: a white ring inside the row, seen on the panel and on the
        // highlight alike.
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 4, 4);
    }
    // Centred: (52 - 24) / 2 leaves 14 px above and below the icon.
    p.drawPixmap(kPadX, (height() - kIconSize) / 2, iconPixmap(icon_, Qt::white, kIconSize));
    p.setPen(Qt::white);
    p.setFont(font());
    // The text is elided to the width of the rectangle it is drawn in: a 240 px row leaves 240 -
    // 64 - 20 = 156 px.
    p.drawText(rect().adjusted(kLabelX, 0, -kPadX, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - kLabelX - kPadX));
}
