#pragma once
// The hall's scoreboard: a window of its own, "Zelvari Scoreboard", made for a projector or a big
// screen. It shows the header image, a section's name and its standings (place, team, points, the
// leading team marked) and, below, the latest announced results, drawn by the same code as
// zelvari-export's PNG (functions/scoreboard/board_painter.h).
//
// It rotates through Total and the sections with points (BoardRotation), pages through teams that
// do not fit, and follows every change of the boxes it shows in the event-loop turn after it. A
// change of places slides the rows to their new places; nothing moves otherwise.
//
// Keys: Left/Right the previous or next section at once, F11 full screen on or off, Escape leaves
// full screen. Each row is an accessible item named in reading order ("1, Team North, 120
// points"), after the section's title and before the latest results.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "functions/scoreboard/board_painter.h"
#include "functions/scoreboard/rotation.h"

class QTimer;
class QVariantAnimation;

class Scoreboard : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by `owner` (closed with it; may be null). rotateSeconds: the
    // [scoreboard] rotate_seconds setting. The clock tells the rotation's time; tests give their
    // own and call tick() after moving it.
    Scoreboard(QWidget* owner, int rotateSeconds, BoardClock clock = steadyBoardClock());
    ~Scoreboard() override;

    // What is drawn now, and where it is in the rotation.
    const BoardFrame& frame() const { return frame_; }
    const BoardLayout& boardLayout() const { return layout_; }
    // True while rows slide to new places.
    bool animating() const;

    // One accessible item of the board: its name and where it is drawn.
    struct Item {
        QString name;
        QRectF rect;
        bool isRow = false;
        bool isAlert = false;  // the board's message in place of the standings
    };
    const std::vector<Item>& items() const { return items_; }

    // Reads the clock and moves the rotation on when the page's time has ended. The window's own
    // timer calls it at the end of every page's time.
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void scheduleReload();
    // Reads the boxes and shows what changed. Unless `force`, a box that has just been emptied
    // (a download clears it and refills it half a second later) keeps the last picture for up
    // to a second, so that a download does not blank the board and slide every row twice.
    void reload(bool force = false);
    void updateRotation();
    // Builds the frame of what the rotation shows; `slide` animates rows that changed places.
    void showFrame(bool slide);
    void scheduleTick();

    BoardClock clock_;
    BoardRotation rotation_;
    BoardData data_;
    BoardLayout layout_;
    BoardFrame frame_;
    std::vector<BoardRow> sectionRows_;  // every row of the section shown, for the slides
    RowMotion motion_;
    std::vector<Item> items_;
    QVariantAnimation* slide_;
    QTimer* timer_;
    QTimer* hold_;
    std::vector<std::size_t> counts_;  // the records of the boxes read at the last reading
    bool reloadPending_ = false;
};

// Opens the scoreboard for the window `from` belongs to, or raises the one that is open. It opens
// full screen on another screen when the system has one, else as a window on the same screen.
Scoreboard* showScoreboard(QWidget* from);
