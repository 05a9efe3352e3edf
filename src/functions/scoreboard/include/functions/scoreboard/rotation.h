#pragma once
// Which section and which page the scoreboard shows, moved on by time. Plain state advanced by
// the times it is given, so that the window drives it with its clock and tests with a fake one.
//
// The pace: every section has one turn of rotate_seconds, and all the pages it shows in that turn
// share it equally; no page is shown for less than kMinPageSeconds. A section with more pages than
// fit in one turn at that pace shows the next few in each turn (its pages split into turns as
// evenly as they go), and carries on where it stopped at its next turn. So every turn lasts
// rotate_seconds (kMinPageSeconds when the setting is smaller) and every section comes back
// within rotate_seconds x (sections + 1), however many teams there are. The board walks the
// sections in the order they are given ("all" first) and starts over after the last.
//
// With rotate_seconds 0 the board stays on its section (Total unless switched by hand); when that
// section has several pages they still turn, each shown kStillPageSeconds, so that every team is
// shown. Switching by hand (Left/Right) shows the section's first page at once and starts a fresh
// turn.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The clock the board's time is read from, in milliseconds from any fixed start.
using BoardClock = std::function<std::int64_t()>;
// A steady clock (QElapsedTimer-based): never goes back when the wall clock is set.
BoardClock steadyBoardClock();

// One turn of a section: the pages it shows, each for its share of the turn.
struct SectionTurn {
    int firstPage = 0;
    int pageCount = 1;
    std::int64_t turnMs = 0;  // the whole turn; its pages share it equally
    // How long the page `i` of this turn (from 0) is shown; the shares add up to turnMs.
    std::int64_t pageMs(int i) const;
    bool operator==(const SectionTurn&) const = default;
};

inline constexpr int kMinPageSeconds = 5;

// The turns of a section of `pages` pages (at least one) at rotate_seconds `rotateSeconds`, in
// the order they are shown. 0 gives one page per turn, each kStillPageSeconds long.
std::vector<SectionTurn> sectionTurns(int rotateSeconds, int pages);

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
    // section shown stays, its page kept when it still exists (else the last page), and its page's
    // time runs on, so that a change of the data never makes the board jump. When the section
    // left the rotation, the board shows the first page of the section that followed it, or of
    // the first section. A board that stood still and now has something to turn to starts its
    // page's time at `nowMs`.
    void setSections(std::vector<Section> sections, std::int64_t nowMs);
    // Moves on by every page's time that has ended by `nowMs`. True when what is shown changed.
    bool advanceTo(std::int64_t nowMs);
    // Left/Right: the next or previous section (wrapping), its first page, a fresh turn.
    void nextSection(std::int64_t nowMs);
    void previousSection(std::int64_t nowMs);

    Shown shown() const;
    // When the page shown ends; nothing while nothing would change (a single page in the
    // rotation, or a still board on a one-page section).
    std::optional<std::int64_t> nextChangeAt() const;

private:
    void applySections(std::vector<Section> sections);
    // The turn of the section shown that holds the page shown.
    SectionTurn currentTurn() const;
    std::int64_t pageMs() const;
    bool moves() const;
    void step();
    void startSection(std::size_t index, int page);
    void switchSection(int delta, std::int64_t nowMs);

    int rotateSeconds_;
    std::vector<Section> sections_;
    std::size_t index_ = 0;
    int page_ = 0;
    QString key_ = QStringLiteral("all");
    std::int64_t pageStart_;
    // Per section, the page its next turn starts on (a section with more pages than one turn
    // shows carries on from there).
    std::map<QString, int> resume_;
};
