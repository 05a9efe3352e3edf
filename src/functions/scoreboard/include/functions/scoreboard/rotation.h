#pragma once
// Which section and which page the scoreboard shows, moved on by time. Plain state advanced by
// the times it is given, so that the window drives it with its clock and tests with a fake one.
//
// Every page is shown for one slot of rotate_seconds. The board walks the pages of a section, then
// the next section's, in the order the sections are given ("all" first), and starts over after the
// last. With rotate_seconds 0 the board stays on its section (Total unless switched by hand); when
// that section has several pages they still turn, every kStillPageSeconds, so that every team is
// shown. Switching by hand (Left/Right) shows the section's first page at once and starts a fresh
// slot.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The clock the board's time is read from, in milliseconds from any fixed start.
using BoardClock = std::function<std::int64_t()>;
// A steady clock (QElapsedTimer-based): never goes back when the wall clock is set.
BoardClock steadyBoardClock();

class BoardRotation {
public:
    static constexpr int kStillPageSeconds = 15;

    struct Section {
        QString key;
        int pages = 1;
    };
    struct Shown {
        QString section;
        int page = 0;  // from 0
        int pages = 1;
        bool operator==(const Shown&) const = default;
    };

    // rotateSeconds: the [scoreboard] rotate_seconds setting (0: stay on the section).
    BoardRotation(int rotateSeconds, std::int64_t nowMs);

    // The sections in rotation order with their page counts (at least one page each). The
    // section shown stays, its page kept when it still exists (else the last page), and its slot's
    // time runs on, so that a change of the data never makes the board jump. When the section
    // left the rotation, the board shows the first page of the section that followed it, or of
    // the first section. A board that stood still and now has something to turn to starts its
    // slot at `nowMs`.
    void setSections(std::vector<Section> sections, std::int64_t nowMs);
    // Moves on by every slot that has ended by `nowMs`. True when what is shown changed.
    bool advanceTo(std::int64_t nowMs);
    // Left/Right: the next or previous section (wrapping), its first page, a fresh slot.
    void nextSection(std::int64_t nowMs);
    void previousSection(std::int64_t nowMs);

    Shown shown() const;
    // When the current slot ends; nothing while nothing would change (a single page in the
    // rotation, or a still board on a one-page section).
    std::optional<std::int64_t> nextChangeAt() const;

private:
    void applySections(std::vector<Section> sections);
    std::int64_t slotMs() const;
    bool moves() const;
    void step();
    void switchSection(int delta, std::int64_t nowMs);

    int rotateSeconds_;
    std::vector<Section> sections_;
    std::size_t index_ = 0;
    int page_ = 0;
    QString key_ = QStringLiteral("all");
    std::int64_t slotStart_;
};
