#include "view/configs/points.h"

#include <boxstore/error.h>

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <functional>

#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "data/tables.h"
#include "functions/scoring/points.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "view/configs/point_file.h"

namespace {

constexpr int kFieldWidth = 56;
constexpr int kCellPadding = 10;

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Keeps only the digits of whatever reaches the field, in their order, so that a paste of
// "a1b2" leaves "12" instead of being refused as a whole, and drops leading zeros as they come
// ("0" then "7" gives "7", "0" stays "0", an emptied field stays empty): a value is stored as
// it is shown, and "015" is no number anyone meant. The cursor stays after the same digits.
class DigitsOnly : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        QString digits;
        digits.reserve(input.size());
        int digitsBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (!input[i].isDigit() || input[i] > QLatin1Char('9')) continue;
            digits.append(input[i]);
            if (i < pos) ++digitsBeforeCursor;
        }
        qsizetype zeros = 0;
        while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0')) ++zeros;
        digits.remove(0, zeros);
        input = digits;
        pos = std::max(0, digitsBeforeCursor - int(zeros));
        return Acceptable;
    }
};

// A point field selects its whole text whenever it takes the focus, by a click as well as by
// Tab, so that what is typed replaces the value instead of joining it: a "0" clicked and typed
// 15 becomes "15". The click that brought the focus only selects; later clicks place the
// cursor as usual.
class PointField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        selectAll();
        selectingClick_ = event->reason() == Qt::MouseFocusReason;
    }
    void focusOutEvent(QFocusEvent* event) override {
        selectingClick_ = false;
        QLineEdit::focusOutEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (selectingClick_ && event->button() == Qt::LeftButton) {
            selectingClick_ = false;
            event->accept();
            return;
        }
        selectingClick_ = false;
        QLineEdit::mousePressEvent(event);
    }

private:
    bool selectingClick_ = false;
};

// The grid of the dialog with ruled borders: a line around it and between every row and column.
class RuledGrid : public QWidget {
public:
    explicit RuledGrid(QWidget* parent = nullptr) : QWidget(parent) {
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(1, 1, 1, 1);
        grid_->setSpacing(1);
    }
    QGridLayout* grid() const { return grid_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(QColor(0, 0, 0, 90), 1));
        const int rows = grid_->rowCount(), columns = grid_->columnCount();
        const QRect all = grid_->cellRect(0, 0).united(grid_->cellRect(rows - 1, columns - 1));
        const int left = all.left() - 1, right = all.right() + 1;
        const int top = all.top() - 1, bottom = all.bottom() + 1;
        p.drawLine(left, top, left, bottom);
        for (int c = 0; c < columns; ++c) {
            const int x = grid_->cellRect(0, c).right() + 1;
            p.drawLine(x, top, x, bottom);
        }
        p.drawLine(left, top, right, top);
        for (int r = 0; r < rows; ++r) {
            const int y = grid_->cellRect(r, 0).bottom() + 1;
            p.drawLine(left, y, right, y);
        }
    }

private:
    QGridLayout* grid_;
};

QWidget* headerCell(const QString& label) {
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
    layout->addWidget(
        text(label,
             {.color = theme::onBackground, .italic = false, .size = std::nullopt, .weight = 700}),
        0, Qt::AlignCenter);
    return cell;
}

// The question of "Undo my changes": the values that would be put back, "Undo changes" and
// "Cancel"; a confirmation runs `undo` and closes.
class PointUndo : public PointChangeReview {
public:
    PointUndo(const std::vector<PointChange>& changes, std::function<void()> undo)
        : PointChangeReview(texts(changes.size()), changes), undo_(std::move(undo)) {
        setObjectName(QStringLiteral("pointUndo"));
    }

protected:
    void confirm() override {
        undo_();
        Navigator::closeDialogOf(this);
    }

private:
    static Texts texts(std::size_t changes) {
        return {.objectPrefix = QStringLiteral("pointUndo"),
                .title = QStringLiteral("Undo my changes"),
                .message = QStringLiteral("Put back %1 of the 56 point values as they were when "
                                          "this dialog opened:")
                               .arg(changes),
                .refused = false,
                .confirmLabel = QStringLiteral("Undo changes")};
    }

    std::function<void()> undo_;
};

}  // namespace

ConfigPoint::ConfigPoint(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("configPoint"));
    setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid rgba(0, 0, 0, 90); border-radius: 4px;"
        " padding: 4px 6px; selection-background-color: #62948B; }"
        "QLineEdit:focus { border: 2px solid #62948B; padding: 3px 5px; }"
        "QScrollArea > QWidget > QWidget#configPointBody { background: white; }"));

    auto* ruled = new RuledGrid;
    QGridLayout* grid = ruled->grid();
    grid->addWidget(new QWidget, 0, 0);
    for (std::size_t c = 0; c < ranks.size(); ++c)
        grid->addWidget(headerCell(fromView(ranks[c].label)), 0, int(c) + 1);

    // Built in reading order (row by row, in each cell the individual field first), which is also
    // the Tab order set below.
    opened_ = PointTable::read(*DB::rankPoint);
    const PointTable& table = opened_;
    QList<QWidget*> tabOrder;
    for (std::size_t r = 0; r < grades.size(); ++r) {
        const QString gradeLabel = fromView(grades[r].label);
        grid->addWidget(headerCell(gradeLabel), int(r) + 1, 0);
        for (std::size_t c = 0; c < ranks.size(); ++c) {
            const QString rankLabel = fromView(ranks[c].label);
            const QString rankName = ranks[c].value == "0" ? rankLabel : "rank " + rankLabel;
            auto* cell = new QWidget;
            auto* pair = new QHBoxLayout(cell);
            pair->setContentsMargins(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
            pair->setSpacing(8);
            for (const bool group : {false, true}) {
                const QString key =
                    pointKey(fromView(ranks[c].value), fromView(grades[r].value), group);
                const QString caption =
                    group ? QStringLiteral("Group") : QStringLiteral("Individual");
                auto* field = new PointField;
                field->setObjectName("point_" + key);
                field->setAccessibleName(gradeLabel + ' ' + rankName + ' ' + caption);
                field->setValidator(new DigitsOnly(field));
                field->setFixedWidth(kFieldWidth);
                field->setText(table.text(key));
                field->setProperty("storedText", field->text());
                // textEdited: only the user's changes are stored, never the text set above.
                connect(field, &QLineEdit::textEdited, this,
                        [this, field, key] { store(field, key); });

                auto* column = new QVBoxLayout;
                column->setSpacing(2);
                column->addWidget(text(
                    caption,
                    {.color = theme::secondaryText, .italic = false, .size = 11, .weight = 400}));
                column->addWidget(field);
                pair->addLayout(column);
                tabOrder.append(field);
            }
            grid->addWidget(cell, int(r) + 1, int(c) + 1);
        }
    }

    auto* heading = text(QStringLiteral("Configure Points"),
                         {.color = theme::accent, .italic = false, .size = 22, .weight = 700});
    heading->setObjectName(QStringLiteral("configPointHeading"));

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("configPointBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(16);
    bodyLayout->addWidget(heading);
    bodyLayout->addWidget(ruled, 0, Qt::AlignLeft);
    bodyLayout->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(body);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setFocusPolicy(Qt::NoFocus);

    done_ = new FxButtonLarge([this] { Navigator::closeDialogOf(this); }, QStringLiteral("Done"));
    done_->setObjectName(QStringLiteral("configPointDone"));
    undo_ = textButton(QStringLiteral("Undo my changes"), QStringLiteral("configPointUndo"));
    undo_->setAccessibleName(undo_->text());
    undo_->setToolTip(QStringLiteral("Put back the values as they were when this dialog opened"));
    connect(undo_, &QPushButton::clicked, this, [this] { askUndo(); });
    tabOrder.append(undo_);
    tabOrder.append(done_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(undo_);
    buttons->addWidget(done_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(scroll_, 1);
    layout->addLayout(buttons);

    for (qsizetype i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The dialog opens with the first field ready for typing.
    setFocusProxy(tabOrder.front());

    // The fields hold what the user typed; a change of the point table (each keystroke writes
    // one) only repaints, so no text, cursor or focus ever moves under the user's hands.
    auto* watch = new BoxWatch(*DB::rankPoint, this);
    connect(watch, &BoxWatch::changed, this, qOverload<>(&QWidget::update));
    connect(watch, &BoxWatch::changed, this, &ConfigPoint::showUndoState);
    showUndoState();
}

void ConfigPoint::showUndoState() {
    undo_->setEnabled(DB::rankPoint &&
                      !pointChangesBack(PointTable::read(*DB::rankPoint), opened_).empty());
}

DialogOverlay* ConfigPoint::askUndo() {
    if (!DB::rankPoint) return nullptr;
    const std::vector<PointChange> changes =
        pointChangesBack(PointTable::read(*DB::rankPoint), opened_);
    Navigator* nav = Navigator::instance();
    if (changes.empty() || !nav) return nullptr;
    return nav->showDialog(new PointUndo(changes, [this] { undoChanges(); }));
}

void ConfigPoint::undoChanges() {
    const std::vector<PointChange> changes =
        pointChangesBack(PointTable::read(*DB::rankPoint), opened_);
    bool restored = true;
    try {
        restorePointTable(*DB::rankPoint, opened_, changes);
    } catch (const boxstore::BoxError& e) {
        restored = false;
        snack(QStringLiteral("Could not put the point values back: %1")
                  .arg(QString::fromUtf8(e.what())),
              theme::failure);
    }
    // The fields show what the table holds now, the values put back included.
    const PointTable now = PointTable::read(*DB::rankPoint);
    for (const PointChange& c : changes) {
        if (QLineEdit* f = field(c.key)) {
            f->setText(now.text(c.key));
            f->setProperty("storedText", f->text());
        }
    }
    if (restored) snack(QStringLiteral("Point values put back: %1").arg(changes.size()));
    showUndoState();
}

QLineEdit* ConfigPoint::field(const QString& key) const {
    return findChild<QLineEdit*>("point_" + key);
}

QSize ConfigPoint::sizeHint() const {
    // As large as the whole grid; the dialog bounds it by the window and the grid then scrolls.
    const QSize body = scroll_->widget()->sizeHint();
    const QMargins m = layout()->contentsMargins();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    return {m.left() + body.width() + bar + m.right(), m.top() + body.height() + 2 +
                                                           layout()->spacing() +
                                                           done_->sizeHint().height() + m.bottom()};
}

void ConfigPoint::store(QLineEdit* field, const QString& key) {
    const QString value = field->text();
    // A dropped character leaves the text as it was: nothing to store.
    if (field->property("storedText").toString() == value) return;
    field->setProperty("storedText", value);
    try {
        DB::rankPoint->put(boxstore::Key(key.toStdString()), boxstore::Value(value.toStdString()));
    } catch (const boxstore::BoxError& e) {
        snack(QStringLiteral("Could not save the points of %1: %2")
                  .arg(field->accessibleName(), QString::fromUtf8(e.what())),
              theme::failure);
    }
}

DialogOverlay* configurePoints() {
    Navigator* nav = Navigator::instance();
    return nav ? nav->showDialog(new ConfigPoint) : nullptr;
}
