/*
 * Builds the scrolling lists of the team and program screens, paints their rows and makes the
 * widgets shown when a list has nothing in it. browsingList wires a view so that a click and a key
 * press reach the same callback, while actOnTaps serves rows with more than one target by matching
 * press and release. The painters work from left and right edges that move inward as each part is
 * drawn, and the title or name gets what remains. Row ground, divider and button geometry are
 * separate functions, so that different delegates can share them. keepPlace puts the current row
 * and the scroll position back after a model has changed.
 */
#include "view/teams/list_rows.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <optional>

#include "components/common/alert.h"
#include "components/common/controls.h"
#include "components/common/icons.h"
#include "components/common/theme.h"
#include "functions/text.h"

namespace {

constexpr int kPadX = 16;
constexpr int kIconGap = 24;
const QColor kIconColor(0, 0, 0, 138);
const QColor kDivider(0, 0, 0, 31);
// Translucent, with alphas out of 255: hover tints the row by about 4% and focus (40) by about
// 16%, so the background still shows through.
const QColor kHover(0, 0, 0, 10);
const QColor kFocus(0x62, 0x94, 0x8B, 40);

// Pairs the press and the release of each tap on a list's viewport (see actOnTaps).
class Taps : public QObject {
public:
    Taps(QAbstractItemView* view, std::function<TapTarget(const QPoint&)> locate,
         std::function<void(const TapTarget&)> act)
        : QObject(view), locate_(std::move(locate)), act_(std::move(act)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // Cleared before the button is looked at, so pressing another button while the
                // left one is held cancels the tap in progress.
                pressed_.reset();
                if (mouse->button() == Qt::LeftButton)
                    pressed_ = locate_(mouse->position().toPoint());
                return false;
            }
            case QEvent::MouseButtonDblClick:
                // The second press of a double click: not a press, and not seen by the view
                // either, which would take it for one.
                pressed_.reset();
                return true;
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::LeftButton) return false;
                // Taking the target out of pressed_ lets one press act at most once; a release
                // with no press before it, such as the one that ends a double click, finds nothing
                // here.
                const std::optional<TapTarget> pressed = std::exchange(pressed_, std::nullopt);
                // An empty row means that the press landed on no row; the event still goes on to
                // the view.
                if (!pressed || pressed->row.isEmpty()) return false;
                // The target is located afresh at release and compared as a whole, so a drag from
                // one row to another does nothing, and neither does a list that moved a different
                // row under the pointer in between.
                if (locate_(mouse->position().toPoint()) != *pressed) return false;
                act_(*pressed);
                return false;
            }
            default:
                return false;
        }
    }

private:
    std::function<TapTarget(const QPoint&)> locate_;
    std::function<void(const TapTarget&)> act_;
    std::optional<TapTarget> pressed_;
};

// Enter, Return and Space open the current row, as a tap does.
class OpenKeys : public QObject {
public:
    OpenKeys(QListView* view, std::function<void(int)> open)
        : QObject(view), view_(view), open_(std::move(open)) {}

protected:
    // Returns true for the three keys even when there is no current row, so the view never applies
    // its own handling to them; other keys pass through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                const QModelIndex current = view_->currentIndex();
                if (current.isValid()) open_(current.row());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView* view_;
    std::function<void(int)> open_;
};

}  // namespace

ListRowDelegate::ListRowDelegate(Trailing trailing, int rowHeight, int iconSize, QObject* parent)
    : QStyledItemDelegate(parent),
      trailing_(trailing),
      rowHeight_(rowHeight),
      iconSize_(iconSize) {}

// The height is the same for every index, which browsingList relies on when it turns on uniform
// item sizes. The width falls back to 200 when the option carries no rectangle yet.
QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width() > 0 ? option.rect.width() : 200, rowHeight_};
}

// Works inward from both sides: the leading disc or icon moves x to the right, the trailing text
// moves right to the left, and title and subtitle are elided to the gap between them. A row with
// both a leading text and an icon shows the disc alone.
void ListRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    paintRowGround(p, option);

    int x = r.left() + kPadX;
    const QString icon = index.data(rowrole::Icon).toString();
    const QString leading = index.data(rowrole::Leading).toString();
    if (!leading.isEmpty()) {
        QFont f = option.font;
        f.setPixelSize(13);
        f.setWeight(QFont::Bold);
        // The disc grows with its text: with a 20 px icon it is at least 28 px across, and a text
        // 30 px wide makes it 42.
        const int d = std::max(iconSize_ + 8, QFontMetrics(f).horizontalAdvance(leading) + 12);
        // QRect::center() rounds down for even sizes, hence the + 1: in a 44 px row at top 0 the
        // centre is 21, so a 28 px disc starts at 8 and leaves 8 px above and below.
        const QRect disc(x, r.center().y() - d / 2 + 1, d, d);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::confirmed);
        p->drawEllipse(disc);
        p->setFont(f);
        p->setPen(Qt::white);
        p->drawText(disc, Qt::AlignCenter, leading);
        x += d + kIconGap - 4;
    } else if (!icon.isEmpty()) {
        p->drawPixmap(QRect(x, r.center().y() - iconSize_ / 2 + 1, iconSize_, iconSize_),
                      iconPixmap(icon, kIconColor, iconSize_));
        x += iconSize_ + kIconGap;
    }

    int right = r.right() - kPadX;
    const QString trailing = index.data(rowrole::Trailing).toString();
    if (!trailing.isEmpty()) {
        QFont f = option.font;
        if (trailing_ == Trailing::Tag) {
            f.setPixelSize(12);
            f.setWeight(QFont::Bold);
            const QFontMetrics fm(f);
            const int w = fm.horizontalAdvance(trailing) + 16;
            const int h = fm.height() + 8;
            const QRect tag(right - w, r.center().y() - h / 2 + 1, w, h);
            p->setPen(Qt::NoPen);
            p->setBrush(theme::accent);
            p->drawRoundedRect(tag, 4, 4);
            p->setFont(f);
            p->setPen(Qt::white);
            p->drawText(tag, Qt::AlignCenter, trailing);
            // Both trailing styles leave 12 px between their left edge and the end of the title.
            right = tag.left() - 12;
        } else {
            const QFontMetrics fm(f);
            const int w = fm.horizontalAdvance(trailing);
            p->setFont(f);
            p->setPen(theme::onBackground);
            // The rectangle is one pixel wider than the measured text, a margin against clipping
            // its last glyph.
            p->drawText(QRect(right - w, r.top(), w + 1, r.height()), Qt::AlignVCenter, trailing);
            right -= w + 12;
        }
    }

    p->setFont(option.font);
    p->setPen(theme::onBackground);
    const QString subtitle = index.data(rowrole::Subtitle).toString();
    // With a subtitle the two lines sit on either side of the centre: in a 44 px row (centre 21)
    // with 16 px lines the title covers 5 to 20 and the subtitle starts at 23. The widths stop at
    // 0 when the row is too narrow.
    const int lineHeight = option.fontMetrics.height();
    const QRect titleRect =
        subtitle.isEmpty()
            ? QRect(x, r.top(), std::max(0, right - x), r.height())
            : QRect(x, r.center().y() - lineHeight, std::max(0, right - x), lineHeight);
    // Titles join a name and an id ("name - campusId"): read left to right whatever the script
    // of the name, so that the id stays after it.
    p->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextForceLeftToRight,
                option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                              Qt::ElideRight, titleRect.width()));
    if (!subtitle.isEmpty()) {
        QFont f = option.font;
        // pixelSize() is -1 for a font that was sized in points, so each unit is shrunk in its own
        // terms. A 16 px font gives 14, and a 12 px one stops at the floor of 11.
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(11, f.pixelSize() - 2));
        else
            f.setPointSizeF(std::max(8.0, f.pointSizeF() - 1.5));
        const QFontMetrics fm(f);
        p->setFont(f);
        p->setPen(theme::secondaryText);
        const QRect subRect(x, r.center().y() + 2, titleRect.width(), fm.height());
        p->drawText(subRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextForceLeftToRight,
                    fm.elidedText(subtitle, Qt::ElideRight, subRect.width()));
    }

    paintRowDivider(p, r);
    p->restore();
}

// The view takes over the delegate but not the model: setModel leaves ownership alone, so the
// caller has to give the model a parent that outlives its use here.
QListView* browsingList(QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                        std::function<void(int)> open, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setModel(model);
    delegate->setParent(view);
    view->setItemDelegate(delegate);
    // The view measures one row and applies the result to the rest, so a delegate passed in must
    // give all rows the same size.
    view->setUniformItemSizes(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are never selected, but the view still tracks a current row; that is what OpenKeys
    // opens and what paintRowGround tints through State_HasFocus.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setMouseTracking(true);
    view->viewport()->setCursor(Qt::PointingHandCursor);
    // The lambda copies open, and the filter below then takes the original by move; in the other
    // order the click would be left with a moved-from function.
    QObject::connect(view, &QAbstractItemView::clicked, view,
                     [open](const QModelIndex& index) { open(index.row()); });
    view->installEventFilter(new OpenKeys(view, std::move(open)));
    return view;
}

// An empty result means that nothing narrows the list: no words and either no section or "all".
// The results flag counts only when there are no words; a search for "  red   ball " in "all"
// gives: No programs match “red ball”.
QString noProgramsMatch(const QString& search, const QString& section, bool results) {
    const QString words = search.simplified();
    const bool bySection = !section.isEmpty() && section != QLatin1String("all");
    if (words.isEmpty() && !bySection) return {};
    if (words.isEmpty() && results)
        return QStringLiteral("No %1 program has a result yet").arg(getSection(section));
    QString text = bySection ? QStringLiteral("No %1 programs").arg(getSection(section))
                             : QStringLiteral("No programs");
    if (!words.isEmpty()) text += QStringLiteral(" match \u201C%1\u201D").arg(words);
    return text;
}

// The area comes back without a parent, so the caller must place or own it. The label handed out
// through the reference belongs to the area and must not be used after the area is gone.
QWidget* noMatchArea(const QString& objectName, QLabel*& label) {
    auto* area = new QWidget;
    area->setObjectName(objectName);
    auto* layout = new QVBoxLayout(area);
    label = text(QString(), {.size = 16});
    label->setObjectName(QStringLiteral("noMatch"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch(2);
    return area;
}

void showNoMatch(QLabel* label, const QString& message) {
    // Callers may repeat the same message on every redraw: the alert is raised just when the text
    // changes to something non-empty. Clearing the message in between lets the same words raise it
    // again.
    if (label->text() == message) return;
    label->setText(message);
    label->setAccessibleName(message);
    if (!message.isEmpty()) raiseAlert(label);
}

// Equal stretches above and below keep the message and its button in the middle. The box has no
// parent until the caller places it.
QWidget* emptyState(const QString& message, const QString& buttonLabel,
                    std::function<void()> action) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    QLabel* label = text(message);
    label->setObjectName(QStringLiteral("emptyMessage"));
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addWidget(br(12));
    auto* button = new FxButtonLarge(std::move(action), buttonLabel);
    button->setObjectName(QStringLiteral("emptyAction"));
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// Focus wins over hover, so the tints do not add up. With neither state nothing is painted.
void paintRowGround(QPainter* p, const QStyleOptionViewItem& option) {
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Selected))
        p->fillRect(option.rect, kFocus);
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(option.rect, kHover);
}

void paintRowDivider(QPainter* p, const QRect& r) {
    p->setPen(QPen(kDivider, 1));
    // bottom() is the last pixel row inside the rectangle, and + 0.5 is its middle: a row from 0
    // to 43 gets its line at 43.5, which stays one crisp pixel under antialiasing. right() + 1 is
    // the true right edge.
    p->drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));
}

// Shared by painting and usable for hit testing, so that both agree on where the button is. For a
// row 400 wide and 64 high at the origin it is 348 to 387 across and 12 to 51 down, 12 px from the
// right edge.
QRect programRowButton(const QRect& row) {
    constexpr int kButton = 40;
    return QRect(row.right() - 12 - kButton + 1, row.top() + (row.height() - kButton) / 2, kButton,
                 kButton);
}

// Sets the painter's pen, font and brush without restoring them and draws no divider, so a calling
// delegate does its own save, restore and divider.
void paintProgramRow(QPainter* p, const QStyleOptionViewItem& option, const ProgramRowLook& look) {
    constexpr int kIcon = 24;
    paintRowGround(p, option);
    const QRect r = option.rect;
    const int cy = r.center().y() + 1;
    int x = r.left() + kPadX;
    p->drawPixmap(QRect(x, cy - kIcon / 2, kIcon, kIcon),
                  iconPixmap(look.icon, look.iconColor, kIcon));
    x += kIcon + kIconGap;

    const QRect button = programRowButton(r);
    QFont stateFont = option.font;
    stateFont.setPixelSize(13);
    stateFont.setWeight(QFont::DemiBold);
    const int stateWidth =
        look.state.isEmpty() ? 0 : QFontMetrics(stateFont).horizontalAdvance(look.state);
    if (stateWidth > 0) {
        p->setFont(stateFont);
        p->setPen(look.stateColor);
        p->drawText(QRect(button.left() - 8 - stateWidth, r.top(), stateWidth + 1, r.height()),
                    Qt::AlignVCenter | Qt::AlignRight, look.state);
    }
    // With the button at 348 and a state 50 px wide, the state starts at 290 and the name part
    // must end by 274, 16 px before it.
    const int right = button.left() - 12 - (stateWidth > 0 ? stateWidth + 12 : 0);
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    QFont sectionFont = option.font;
    sectionFont.setPixelSize(11);
    sectionFont.setWeight(QFont::Bold);
    QFont tagFont = option.font;
    tagFont.setPixelSize(13);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics sectionMetrics(sectionFont);
    const QFontMetrics tagMetrics(tagFont);
    constexpr int kMark = 18;
    const int sectionWidth = sectionMetrics.horizontalAdvance(look.section);
    const int tagWidth = tagMetrics.horizontalAdvance(look.tag);
    // These gaps must match the steps x takes below (8 for the tag, 10 for the section, 8 for the
    // mark), or the name gets the wrong room. With x at 64, right at 274, a 30 px tag and a mark,
    // the tail is 38 + 26 = 64 and the name gets 146.
    const int tail = (look.tag.isEmpty() ? 0 : 8 + tagWidth) +
                     (look.section.isEmpty() ? 0 : 10 + sectionWidth) +
                     (look.mark.isEmpty() ? 0 : 8 + kMark);
    // The name gives way first: the tag, the section and the mark always stay in sight.
    const QString name =
        nameMetrics.elidedText(look.name, Qt::ElideRight, std::max(20, right - x - tail));
    p->setFont(nameFont);
    p->setPen(theme::onBackground);
    const int nameWidth = nameMetrics.horizontalAdvance(name);
    p->drawText(QRect(x, r.top(), nameWidth + 2, r.height()), Qt::AlignVCenter, name);
    // Advances by the width of the elided name, not by the room it was given, so the tag follows a
    // short name directly.
    x += nameWidth;
    if (!look.tag.isEmpty()) {
        x += 8;
        p->setFont(tagFont);
        p->setPen(theme::secondaryText);
        p->drawText(QRect(x, r.top() + 1, tagWidth + 1, r.height()), Qt::AlignVCenter, look.tag);
        x += tagWidth;
    }
    if (!look.section.isEmpty()) {
        x += 10;
        p->setFont(sectionFont);
        p->setPen(theme::accent);
        p->drawText(QRect(x, r.top() + 1, sectionWidth + 1, r.height()), Qt::AlignVCenter,
                    look.section);
        x += sectionWidth;
    }
    if (!look.mark.isEmpty())
        p->drawPixmap(QRect(x + 8, cy - kMark / 2, kMark, kMark),
                      iconPixmap(look.mark, look.markColor, kMark));

    if (look.buttonDisc) {
        QColor ground = look.buttonColor;
        ground.setAlpha(28);
        p->setPen(Qt::NoPen);
        p->setBrush(ground);
        p->drawEllipse(button);
    }
    // The + 1 again makes up for the rounded centre: a 40 px button at 348 has its centre at 367,
    // so the 24 px icon starts at 356 with 8 px on each side.
    p->drawPixmap(QRect(button.center().x() - kIcon / 2 + 1, button.center().y() - kIcon / 2 + 1,
                        kIcon, kIcon),
                  iconPixmap(look.buttonIcon, look.buttonColor, kIcon));
}

// An invalid index leaves the view's current row as it is.
void keepPlace(QAbstractItemView* view, const QModelIndex& current, int scroll) {
    const bool autoScroll = view->hasAutoScroll();
    view->setAutoScroll(false);  // a new current row would otherwise be scrolled into sight
    if (current.isValid()) view->setCurrentIndex(current);
    view->setAutoScroll(autoScroll);
    // The scroll bar's range comes from the layout, so the layout has to be done before the value
    // is set; against a stale range the value could be cut short. If the list has shrunk, the bar
    // clamps the value to its new maximum.
    view->doItemsLayout();
    view->verticalScrollBar()->setValue(scroll);
}

void actOnTaps(QAbstractItemView* view, std::function<TapTarget(const QPoint&)> locate,
               std::function<void(const TapTarget&)> act) {
    // Mouse events of an item view arrive at its viewport, so the filter goes there and not on the
    // view, where OpenKeys listens for keys. The view owns the filter.
    view->viewport()->installEventFilter(new Taps(view, std::move(locate), std::move(act)));
}
