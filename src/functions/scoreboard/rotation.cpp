/*
 * Turns elapsed time into a section and a page without reading a clock itself: callers pass the
 * time in. The state is the section list, the index and key of the section shown, its page, the
 * start of that page's time, and a resume page per section. The current turn is not stored but
 * worked out again from the page, so a changed page count takes effect at once. advanceTo calls
 * step for each page that has ended, and step either turns the page or hands over to startSection.
 * The section list is never empty, which the indexing and the modulo arithmetic rely on.
 */
#include "functions/scoreboard/rotation.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <memory>

namespace {

// The sections in the board's own order, to find where a section that left the rotation stood.
constexpr std::array<const char*, 6> kRotationOrder{"all",       "minor",  "premier",
                                                    "subjunior", "junior", "senior"};

int orderOf(const QString& key) {
    for (std::size_t i = 0; i < kRotationOrder.size(); ++i)
        if (key == QLatin1String(kRotationOrder[i])) return int(i);
    return int(kRotationOrder.size());
}

}  // namespace

// Copies of the returned function share one timer, so they agree on the start of time.
BoardClock steadyBoardClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return std::int64_t(timer->elapsed()); };
}

std::int64_t SectionTurn::pageMs(int i) const {
    // Differences of rounded-down running totals lose nothing: 20000 ms over 3 pages gives 6666,
    // 6667 and 6667.
    const int n = std::max(1, pageCount);
    // Shares by whole milliseconds that add up to the turn exactly.
    return turnMs * (i + 1) / n - turnMs * i / n;
}

std::vector<SectionTurn> sectionTurns(int rotateSeconds, int pages) {
    pages = std::max(1, pages);
    std::vector<SectionTurn> turns;
    if (rotateSeconds <= 0) {
        for (int page = 0; page < pages; ++page)
            turns.push_back({page, 1, std::int64_t(BoardRotation::kStillPageSeconds) * 1000});
        return turns;
    }
    const int turnSeconds = std::max(rotateSeconds, kMinPageSeconds);
    const int perTurn = std::max(1, turnSeconds / kMinPageSeconds);
    // Rounded up: at 20 seconds a turn holds 4 pages, so 9 pages need (9 + 3) / 4 = 3 turns of 3.
    const int count = (pages + perTurn - 1) / perTurn;
    // As even as they go: 5 pages at 3 a turn are 3 + 2, 7 are 3 + 2 + 2.
    int first = 0;
    for (int t = 0; t < count; ++t) {
        const int n = pages / count + (t < pages % count ? 1 : 0);
        turns.push_back({first, n, std::int64_t(turnSeconds) * 1000});
        first += n;
    }
    return turns;
}

BoardRotation::BoardRotation(int rotateSeconds, std::int64_t nowMs)
    : rotateSeconds_(std::max(0, rotateSeconds)), pageStart_(nowMs) {
    sections_.push_back({key_, 1});
}

void BoardRotation::setSections(std::vector<Section> sections, std::int64_t nowMs) {
    // Must be read before the sections are replaced. A still board leaves pageStart_ untouched, so
    // without the reset its idle time would count as page time already spent.
    const bool wasMoving = moves();
    applySections(std::move(sections));
    if (!wasMoving && moves()) pageStart_ = nowMs;
}

void BoardRotation::applySections(std::vector<Section> sections) {
    for (Section& s : sections) s.pages = std::max(1, s.pages);
    if (sections.empty()) sections.push_back({QStringLiteral("all"), 1});
    sections_ = std::move(sections);
    const auto same = std::find_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return s.key == key_; });
    if (same != sections_.end()) {
        index_ = std::size_t(same - sections_.begin());
        page_ = std::min(page_, same->pages - 1);
        return;
    }
    // The section left the rotation: the one that followed it takes its place.
    const int was = orderOf(key_);
    // Relies on the sections being in kRotationOrder: when "premier" leaves all, minor, junior,
    // the board goes to "junior"; when "senior" leaves, nothing follows and index 0 is taken.
    const auto after = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const Section& s) { return orderOf(s.key) > was; });
    index_ = after == sections_.end() ? 0 : std::size_t(after - sections_.begin());
    page_ = 0;
    key_ = sections_[index_].key;
}

SectionTurn BoardRotation::currentTurn() const {
    for (const SectionTurn& turn : sectionTurns(rotateSeconds_, sections_[index_].pages))
        if (page_ < turn.firstPage + turn.pageCount) return turn;
    return {page_, 1, std::int64_t(kMinPageSeconds) * 1000};
}

std::int64_t BoardRotation::pageMs() const {
    const SectionTurn turn = currentTurn();
    return turn.pageMs(page_ - turn.firstPage);
}

bool BoardRotation::moves() const {
    if (rotateSeconds_ == 0) return sections_[index_].pages > 1;
    return sections_.size() > 1 || sections_[index_].pages > 1;
}

void BoardRotation::startSection(std::size_t index, int page) {
    index_ = index;
    key_ = sections_[index_].key;
    // A page that no longer begins a turn (the section has fewer pages now): the turn holding it.
    const std::vector<SectionTurn> turns = sectionTurns(rotateSeconds_, sections_[index_].pages);
    page_ = 0;
    for (const SectionTurn& turn : turns)
        if (page >= turn.firstPage && page < turn.firstPage + turn.pageCount)
            page_ = turn.firstPage;
}

void BoardRotation::step() {
    const SectionTurn turn = currentTurn();
    if (page_ + 1 < turn.firstPage + turn.pageCount) {
        ++page_;
        return;
    }
    // The turn is over: this section carries on after it next time.
    const int next = (turn.firstPage + turn.pageCount) % sections_[index_].pages;
    if (rotateSeconds_ == 0) {
        page_ = next;
        return;
    }
    // Stored before the lookup below, because with a single section the following one is this same
    // section and must find its new page.
    resume_[key_] = next;
    const std::size_t following = (index_ + 1) % sections_.size();
    const auto resume = resume_.find(sections_[following].key);
    startSection(following, resume == resume_.end() ? 0 : resume->second);
}

bool BoardRotation::advanceTo(std::int64_t nowMs) {
    if (!moves()) return false;
    const Shown before = shown();
    // The limit is 64 turns in milliseconds, 1280 seconds at a setting of 20; it also bounds the
    // loop below.
    if (nowMs - pageStart_ >= std::int64_t(std::max(rotateSeconds_, kStillPageSeconds)) * 64000) {
        // A clock that leapt (a suspended machine): carry on from now rather than replaying.
        step();
        pageStart_ = nowMs;
    }
    // Adding the ended page's own length, not jumping to nowMs, keeps the pace: a call 300 ms late
    // shortens the next page by 300 ms.
    for (std::int64_t ms = pageMs(); nowMs - pageStart_ >= ms; ms = pageMs()) {
        step();
        pageStart_ += ms;
    }
    return shown() != before;
}

void BoardRotation::switchSection(int delta, std::int64_t nowMs) {
    const int n = int(sections_.size());
    // The second modulo handles stepping back from the first section: with n = 3, -1 % 3 is -1,
    // and (-1 + 3) % 3 gives 2.
    startSection(std::size_t(((int(index_) + delta) % n + n) % n), 0);
    pageStart_ = nowMs;
}

void BoardRotation::nextSection(std::int64_t nowMs) { switchSection(1, nowMs); }
void BoardRotation::previousSection(std::int64_t nowMs) { switchSection(-1, nowMs); }

BoardRotation::Shown BoardRotation::shown() const { return {key_, page_, sections_[index_].pages}; }

std::optional<std::int64_t> BoardRotation::nextChangeAt() const {
    if (!moves()) return std::nullopt;
    return pageStart_ + pageMs();
}
