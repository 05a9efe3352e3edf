/*
 * Turns the teams' standings into a window that cycles through sections and pages, and mirrors
 * what it paints as a list of accessible items. A change in a watched box queues a reload, which
 * reads the data, sets the rotation's sections and builds a frame; the timer, the arrow keys and a
 * resize join that path later, with data already read. The accessible items are rebuilt together
 * with the frame, so both describe the same state. The layout has to be set before the rotation,
 * whose page counts come from it, and the rotation before the frame.
 */
#include "view/scoreboard/scoreboard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>
#include <unordered_map>

#include "assets.h"
#include "functions/scoring/points.h"
#include "functions/scoring/ranked_index.h"
#include "functions/settings.h"
#include "models/box_watch.h"
#include "models/db.h"

namespace {

constexpr int kSlideMs = 350;
// How long the last standings stay up once a filled box is found empty; after that the board
// accepts the empty box.
constexpr int kRefillHoldMs = 1000;

// The boxes a download clears before it refills them, each read by the board.
std::vector<boxstore::Box*> refilledBoxes() {
    // The order has to stay fixed, because reload compares the counts by position with those of
    // the previous load.
    return {DB::campus, DB::programList, DB::program, DB::students};
}

// One item of the board (the title, a row, a latest result) for assistive technology. It reads
// the board's items afresh at every question, so it never holds a stale name.
class BoardItemAccessible : public QAccessibleInterface {
public:
    BoardItemAccessible(Scoreboard* board, int index) : board_(board), index_(index) {}

    // An item outlives the content it stood for: the pointer clears itself when the board is
    // destroyed, and the index can pass the end when a later frame has fewer items.
    bool isValid() const override { return board_ && index_ < int(board_->items().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return board_ ? board_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return board_ ? QAccessible::queryAccessibleInterface(board_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return board_->items()[std::size_t(index_)].name;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // Item rectangles are fractional and in the board's coordinates, so they are widened to
        // whole pixels first and then moved to the screen.
        const QRect local = board_->items()[std::size_t(index_)].rect.toAlignedRect();
        return QRect(board_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        if (!isValid()) return QAccessible::NoRole;
        const Scoreboard::Item& item = board_->items()[std::size_t(index_)];
        if (item.isAlert) return QAccessible::AlertMessage;
        return item.isRow ? QAccessible::ListItem : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !isValid();
        return s;
    }

private:
    QPointer<Scoreboard> board_;
    int index_;
};

// The board with its items as children, in reading order.
class ScoreboardAccessible : public QAccessibleWidget {
public:
    explicit ScoreboardAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Window) {}
    ~ScoreboardAccessible() override {
        // The items have no QObject whose destruction would remove them from Qt's cache, so the
        // ids taken at registration are released here.
        for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(board()->items().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Interfaces are made on demand and without gaps, so that the position in ids_ equals the
        // item's index: with one registered, asking for index 3 creates 1, 2 and 3. They are kept
        // when the board shrinks and serve again when it grows.
        while (int(ids_.size()) <= index) {
            auto* item = new BoardItemAccessible(board(), int(ids_.size()));
            ids_.push_back(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(ids_[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i) < childCount() ? int(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = board()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (board()->items()[std::size_t(i)].rect.contains(local)) return child(i);
        return nullptr;
    }

private:
    Scoreboard* board() const { return static_cast<Scoreboard*>(widget()); }
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* scoreboardAccessibleFactory(const QString& className, QObject* object) {
    // Returning null leaves other classes to Qt's remaining factories. The name check is also what
    // makes the cast in board() valid.
    if (className == QLatin1String("Scoreboard") && object && object->isWidgetType())
        return new ScoreboardAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

// rotation_ is started with a reading of clock_, so clock_ has to be declared before it in the
// class: members are initialised in declaration order.
Scoreboard::Scoreboard(QWidget* owner, int rotateSeconds, BoardClock clock)
    : QWidget(owner, Qt::Window),
      clock_(std::move(clock)),
      rotation_(rotateSeconds, clock_()),
      slide_(new QVariantAnimation(this)),
      timer_(new QTimer(this)),
      hold_(new QTimer(this)) {
    // A function-local static runs its initialiser once per process, so opening a second board
    // does not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(scoreboardAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    loadAppFonts();
    setObjectName(QStringLiteral("scoreboard"));
    setWindowTitle(QStringLiteral("Zelvari Scoreboard"));
    setAccessibleName(QStringLiteral("Zelvari Scoreboard"));
    setFocusPolicy(Qt::StrongFocus);
    // The board paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Closing the application's window ends the application, whether the board is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(320, 180);

    slide_->setDuration(kSlideMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        motion_.progress = value.toReal();
        // Each step repaints the rows' area, widened by one unit on every side, rather than the
        // whole board.
        update(layout_.rows.adjusted(-layout_.unit, -layout_.unit, layout_.unit, layout_.unit)
                   .toAlignedRect());
    });
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &Scoreboard::tick);
    hold_->setSingleShot(true);
    hold_->setInterval(kRefillHoldMs);
    // Forced, because an unforced reload would find the box still empty and start the hold again.
    connect(hold_, &QTimer::timeout, this, [this] { reload(true); });

    for (boxstore::Box* box : {DB::campus, DB::programList, DB::program, DB::rankPoint,
                               DB::students, DB::announcementLog}) {
        if (!box) continue;
        connect(new BoxWatch(*box, this), &BoxWatch::changed, this, &Scoreboard::scheduleReload);
    }
    // The first reload already computes page counts, so it needs a layout.
    layout_ = ::boardLayout(size());
    reload();
}

Scoreboard::~Scoreboard() = default;

bool Scoreboard::animating() const { return slide_->state() == QAbstractAnimation::Running; }

void Scoreboard::scheduleReload() {
    // Several boxes change in one turn (an announcement, then its record in the log): one reload.
    if (reloadPending_) return;
    reloadPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the reload, so that a change signalled while it runs queues another
            // one instead of being lost.
            reloadPending_ = false;
            reload();
        },
        Qt::QueuedConnection);
}

void Scoreboard::reload(bool force) {
    // The announcement log is not required here; it is handed on as a pointer, the others as
    // references.
    if (!DB::campus || !DB::programList || !DB::program || !DB::rankPoint || !DB::students) return;
    std::vector<std::size_t> counts;
    bool emptied = false;
    for (boxstore::Box* box : refilledBoxes()) {
        const std::size_t i = counts.size();
        counts.push_back(box->count());
        // Empty now but filled at the last accepted load: counts of 8, 120, 40, 300 followed by 8,
        // 0, 40, 300 set this. On the first load counts_ has no entries, so an empty box is
        // accepted at once.
        emptied = emptied || (counts[i] == 0 && i < counts_.size() && counts_[i] > 0);
    }
    if (emptied && !force) {
        // A running hold is not restarted, so a stream of changes cannot postpone the forced
        // reload. counts_ keeps the filled values, which lets the next reload still recognise the
        // emptied box.
        if (!hold_->isActive()) hold_->start();
        return;
    }
    // The data is accepted, so a hold still running has nothing left to force.
    hold_->stop();
    counts_ = std::move(counts);
    const auto index = RankedIndex::ofDb();
    data_ = readBoard({*DB::campus, *DB::programList, *DB::program, *DB::rankPoint, *DB::students,
                       DB::announcementLog, index.get()});
    updateRotation();
    showFrame(true);
}

void Scoreboard::updateRotation() {
    // Every section lists every team, so all have the same number of pages; without points
    // there is one page, the message that says so.
    const int pages = data_.pointsConfigured ? layout_.pages(int(data_.standings.size())) : 1;
    std::vector<BoardRotation::Section> sections;
    for (const QString& key : data_.sections) sections.push_back({key, pages});
    // New sections or page counts may move the next change, so the timer is set again right after.
    rotation_.setSections(std::move(sections), clock_());
    scheduleTick();
}

// Builds the frame for the rotation's current place and compares it with the last one to decide on
// motion, repaint and announcements. Only reload asks for a slide; a page turn, key or resize
// shows its rows in place.
void Scoreboard::showFrame(bool slide) {
    const BoardRotation::Shown shown = rotation_.shown();
    std::vector<BoardRow> rows = data_.rowsFor(shown.section);
    BoardFrame next = boardFrame(data_, shown.section, shown.page, layout_);

    // Rows slide only when the same page of the same section shows teams in new places.
    RowMotion motion;
    bool moved = false;
    if (slide && next.section == frame_.section && next.page == frame_.page) {
        std::unordered_map<QString, int> before;
        for (std::size_t i = 0; i < sectionRows_.size(); ++i)
            before.emplace(sectionRows_[i].campusId, int(i));
        // Old places count through the whole section, slots from the top of the page. With 5 rows
        // per page, page index 1 starts at 5, so a team formerly at 3 gets slot -2 and enters from
        // two rows above. A team not listed before starts where it stands and does not move.
        const int first = next.page * layout_.rowsPerPage();
        for (std::size_t i = 0; i < next.rows.size(); ++i) {
            const auto was = before.find(next.rows[i].campusId);
            const qreal from = was == before.end() ? qreal(i) : qreal(was->second - first);
            moved = moved || from != qreal(i);
            motion.fromSlot.push_back(from);
        }
    }
    // Replaced only after the old places were read above. The whole section is kept, so a team
    // arriving from another page has a known origin.
    sectionRows_ = std::move(rows);

    // Both comparisons need the old frame and have to precede the move into frame_.
    const bool same = next == frame_;
    const bool noPointsNow = next.noPoints && !frame_.noPoints;
    frame_ = std::move(next);
    if (moved) {
        motion_ = std::move(motion);
        motion_.progress = 0;
        // Starting a running animation has no effect, so it is stopped first to begin again from
        // 0.
        slide_->stop();
        slide_->start();
    } else if (!slide) {
        // A reload that moves no row does not come here, so a slide under way may finish.
        slide_->stop();
    }

    // Rebuilt even when the frame is equal, since a resize changes the rectangles. The order is
    // the reading order, and the message must directly follow the title: the alert below looks for
    // it at index 1.
    items_.clear();
    QString title = boardSectionTitle(frame_.section);
    if (frame_.pages > 1)
        title += QStringLiteral(", page %1 of %2").arg(frame_.page + 1).arg(frame_.pages);
    items_.push_back({title, layout_.title, false});
    if (frame_.noPoints) items_.push_back({noPointsMessage(), layout_.rows, false, true});
    for (std::size_t i = 0; i < frame_.rows.size(); ++i)
        items_.push_back({boardRowName(frame_.rows[i]), layout_.rowRect(qreal(i)), true});
    for (const BoardResult& result : frame_.latest)
        items_.push_back({boardResultName(result), layout_.latest, false});

    // Nothing is repainted while nothing changed: the board stays perfectly still.
    if (same && !moved) return;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        // The message in place of the standings is read out as it appears, as an alert.
        QAccessibleInterface* board = QAccessible::queryAccessibleInterface(this);
        // Sent only on the change to the message, so later reloads that still find no points do
        // not repeat it.
        if (noPointsNow && board && board->child(1)) {
            QAccessibleEvent alert(board->child(1), QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
    }
}

void Scoreboard::tick() {
    if (rotation_.advanceTo(clock_())) showFrame(false);
    // The timer is single-shot, so it is set again whether or not the page changed.
    scheduleTick();
}

void Scoreboard::scheduleTick() {
    const auto at = rotation_.nextChangeAt();
    if (!at) {
        timer_->stop();
        return;
    }
    // An overdue change gives 0 and fires as soon as events are processed. The cap of 86,400,000
    // ms fits an int; a longer wait simply passes through tick, which schedules the remainder.
    timer_->start(int(std::clamp<std::int64_t>(*at - clock_(), 0, 24 * 3600 * 1000)));
}

void Scoreboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // motion_ keeps its last slots after a slide, so it is passed on only while the animation
    // runs.
    paintBoard(painter, layout_, frame_, animating() ? &motion_ : nullptr);
}

void Scoreboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_ = ::boardLayout(size());
    updateRotation();
    showFrame(false);
    // showFrame skips the repaint for an equal frame, yet the new layout moves its parts.
    update();
}

void Scoreboard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            rotation_.previousSection(clock_());
            break;
        case Qt::Key_Right:
            rotation_.nextSection(clock_());
            break;
        case Qt::Key_F11:
            isFullScreen() ? showNormal() : showFullScreen();
            // The window keys leave the rotation alone and so skip the frame and timer work below.
            return;
        case Qt::Key_Escape:
            if (isFullScreen()) showNormal();
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    showFrame(false);
    scheduleTick();
}

Scoreboard* showScoreboard(QWidget* from) {
    // The board deletes itself on close, which clears this pointer, and the next call makes a new
    // one.
    static QPointer<Scoreboard> open;
    if (open) {
        // Only the minimised flag is removed, so a full-screen board comes back in full screen.
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    QWidget* owner = from ? from->window() : nullptr;
    auto* board = new Scoreboard(owner, appSettings().scoreboardRotateSeconds);
    board->setAttribute(Qt::WA_DeleteOnClose);
    open = board;

    QScreen* here = from ? from->screen() : QGuiApplication::primaryScreen();
    QScreen* other = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != here) {
            other = screen;
            break;
        }
    if (other) {
        // Full screen on the hall's screen, wherever the office's window is.
        board->setGeometry(other->geometry());
        // Creates the native window; before that windowHandle() would be null.
        board->winId();
        board->windowHandle()->setScreen(other);
        board->showFullScreen();
    } else {
        const QRect area = here ? here->availableGeometry() : QRect(0, 0, 1280, 720);
        // At most nine tenths of the free area: 1200 x 700 gives 1080 x 630, while 1920 x 1040
        // leaves the full 1280 x 720.
        const QSize size = QSize(1280, 720).boundedTo(area.size() * 9 / 10);
        board->resize(size);
        board->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        board->show();
    }
    board->raise();
    board->activateWindow();
    return board;
}
