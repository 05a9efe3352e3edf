#include "view/teams/list_rows.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "components/common/controls.h"
#include "components/common/icons.h"
#include "components/common/theme.h"

namespace {

constexpr int kPadX = 16;
constexpr int kIconGap = 24;
const QColor kIconColor(0, 0, 0, 138);
const QColor kDivider(0, 0, 0, 31);
const QColor kHover(0, 0, 0, 10);
const QColor kFocus(0x62, 0x94, 0x8B, 40);

// Enter, Return and Space open the current row, as a tap does.
class OpenKeys : public QObject {
public:
    OpenKeys(QListView* view, std::function<void(int)> open)
        : QObject(view), view_(view), open_(std::move(open)) {}

protected:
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

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width() > 0 ? option.rect.width() : 200, rowHeight_};
}

void ListRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_HasFocus)
        p->fillRect(r, kFocus);
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, kHover);

    int x = r.left() + kPadX;
    const QString icon = index.data(rowrole::Icon).toString();
    if (!icon.isEmpty()) {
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
            right = tag.left() - 12;
        } else {
            const QFontMetrics fm(f);
            const int w = fm.horizontalAdvance(trailing);
            p->setFont(f);
            p->setPen(theme::onBackground);
            p->drawText(QRect(right - w, r.top(), w + 1, r.height()), Qt::AlignVCenter, trailing);
            right -= w + 12;
        }
    }

    p->setFont(option.font);
    p->setPen(theme::onBackground);
    const QRect titleRect(x, r.top(), std::max(0, right - x), r.height());
    // Titles join a name and an id ("name - campusId"): read left to right whatever the script
    // of the name, so that the id stays after it.
    p->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextForceLeftToRight,
                option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                              Qt::ElideRight, titleRect.width()));

    p->setPen(QPen(kDivider, 1));
    p->drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));
    p->restore();
}

QListView* browsingList(QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                        std::function<void(int)> open, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setModel(model);
    delegate->setParent(view);
    view->setItemDelegate(delegate);
    view->setUniformItemSizes(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setMouseTracking(true);
    view->viewport()->setCursor(Qt::PointingHandCursor);
    QObject::connect(view, &QAbstractItemView::clicked, view,
                     [open](const QModelIndex& index) { open(index.row()); });
    view->installEventFilter(new OpenKeys(view, std::move(open)));
    return view;
}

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
