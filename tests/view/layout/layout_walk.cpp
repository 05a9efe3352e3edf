#include "layout_walk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWidget>

namespace {

QString nameOf(const QWidget* w) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* combo = qobject_cast<const QComboBox*>(w))
        text = combo->currentText();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name + QStringLiteral(" %1x%2").arg(w->width()).arg(w->height());
}

// Whether `w` is placed by `layout` or a layout nested in it.
bool placedBy(const QLayout* layout, const QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && placedBy(item->layout(), w)) return true;
    }
    return false;
}

bool laidOut(const QWidget* w) {
    return w->parentWidget() && placedBy(w->parentWidget()->layout(), w);
}

// The part of a scroll area that its content scrolls in: content may be larger than it.
bool isViewport(const QWidget* w) {
    const auto* area = w ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// Whether the text of `w` fits it; the reason when it does not.
QString textFault(const QWidget* w) {
    constexpr int slack = 1;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            return needed > label->height() + slack
                       ? QStringLiteral("needs %1 px of height").arg(needed)
                       : QString();
        }
        const int needed = label->sizeHint().width();
        return needed > label->width() + slack ? QStringLiteral("needs %1 px").arg(needed)
                                               : QString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        // An icon button shows no text (a line edit's own buttons are among them); a card that
        // lays out widgets of its own shows its text through them, and they are walked.
        const auto* tool = qobject_cast<const QToolButton*>(w);
        if (button->layout()) return {};
        if (button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
            return {};
        const QSize needed = button->sizeHint();
        if (needed.width() > button->width() + slack || needed.height() > button->height() + slack)
            return QStringLiteral("needs %1x%2").arg(needed.width()).arg(needed.height());
        return {};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        // The current text with the frame and the arrow around it.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QSize content(combo->fontMetrics().horizontalAdvance(combo->currentText()),
                            combo->fontMetrics().height());
        const QSize needed =
            combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo);
        return needed.width() > combo->width() + slack
                   ? QStringLiteral("needs %1 px").arg(needed.width())
                   : QString();
    }
    return {};
}

// Whether `child`, a control the item view `view` shows in a cell, is cut or hidden at the
// view's left or right edge: a table of controls shows all its columns (rows may scroll).
bool cutSideways(const QWidget* w, const QWidget* child) {
    if (!isViewport(w) || !qobject_cast<const QAbstractItemView*>(w->parentWidget())) return false;
    return child->geometry().left() < 0 || child->geometry().right() >= w->width();
}

void walk(QWidget* w, QStringList& faults) {
    const QList<QWidget*> children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QWidget*> placed;
    for (QWidget* child : children) {
        if (!child->isVisible() || child->isWindow()) continue;
        if (const QString fault = textFault(child); !fault.isEmpty())
            faults << QStringLiteral("clipped: %1 (%2)").arg(nameOf(child), fault);
        const QSize minimum = child->minimumSizeHint().expandedTo(child->minimumSize());
        if (laidOut(child) && minimum.isValid() &&
            (child->width() < minimum.width() || child->height() < minimum.height()))
            faults << QStringLiteral("squeezed: %1 (minimum %2x%3)")
                          .arg(nameOf(child))
                          .arg(minimum.width())
                          .arg(minimum.height());
        if (cutSideways(w, child))
            faults << QStringLiteral("cut sideways by %1: %2")
                          .arg(nameOf(w->parentWidget()), nameOf(child));
        // Content may be taller than its scroll area, never wider when the area has no sideways
        // scroll bar: what lies beyond the right edge cannot be reached.
        if (isViewport(w) && child->width() > w->width() &&
            static_cast<const QAbstractScrollArea*>(w->parentWidget())
                    ->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            faults << QStringLiteral("wider than its scroll area %1: %2")
                          .arg(nameOf(w->parentWidget()), nameOf(child));
        if (laidOut(child)) {
            if (!isViewport(w) && !w->rect().contains(child->geometry()))
                faults << QStringLiteral("outside %1: %2").arg(nameOf(w), nameOf(child));
            placed << child;
        }
        walk(child, faults);
    }
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j)
            if (placed[i]->geometry().intersects(placed[j]->geometry()))
                faults << QStringLiteral("overlap: %1 and %2")
                              .arg(nameOf(placed[i]), nameOf(placed[j]));
}

}  // namespace

QStringList layoutFaults(QWidget* root) {
    QStringList faults;
    walk(root, faults);
    return faults;
}
