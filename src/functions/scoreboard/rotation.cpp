/*
 * Turns clock readings passed in by the caller into a position in a list of sections and pages.
 * key_ names the section at index_, so that setSections can find it again in a new list. sections_
 * is never empty, which lets the other methods index it and divide by its size unchecked.
 * slotStart_ marks where the running slot began; advanceTo moves it on and nextChangeAt derives
 * the next deadline from it.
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

// An unknown key gets 6, behind every listed one.
int orderOf(const QString& key) {
    for (std::size_t i = 0; i < kRotationOrder.size(); ++i)
        if (key == QLatin1String(kRotationOrder[i])) return int(i);
    return int(kRotationOrder.size());
}

}  // namespace

BoardClock steadyBoardClock() {
    // Shared, so that copies of the returned function count from the same start.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return std::int64_t(timer->elapsed()); };
}

BoardRotation::BoardRotation(int rotateSeconds, std::int64_t nowMs)
    : rotateSeconds_(std::max(0, rotateSeconds)), slotStart_(nowMs) {
    sections_.push_back({key_, 1});
}

void BoardRotation::setSections(std::vector<Section> sections, std::int64_t nowMs) {
    // Must be read before the list is replaced, since moves() looks at the current sections.
    const bool wasMoving = moves();
    applySections(std::move(sections));
    if (!wasMoving && moves()) slotStart_ = nowMs;
}

void BoardRotation::applySections(std::vector<Section> sections) {
    for (Section& s : sections) s.pages = std::max(1, s.pages);
    if (sections.empty()) sections.push_back({QStringLiteral("all"), 1});
    sections_ = std::move(sections);
    const auto same = std::find_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return s.key == key_; });
    if (same != sections_.end()) {
        index_ = std::size_t(same - sections_.begin());
        // On page index 2 of a section cut to 2 pages, this gives 1.
        page_ = std::min(page_, same->pages - 1);
        return;
    }
    // The section left the rotation: the one that followed it takes its place.
    const int was = orderOf(key_);
    // If "premier" (2) leaves and "all", "minor", "junior" remain, "junior" (4) is chosen.
    const auto after = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const Section& s) { return orderOf(s.key) > was; });
    index_ = after == sections_.end() ? 0 : std::size_t(after - sections_.begin());
    page_ = 0;
    key_ = sections_[index_].key;
}

std::int64_t BoardRotation::slotMs() const {
    return std::int64_t(rotateSeconds_ > 0 ? rotateSeconds_ : kStillPageSeconds) * 1000;
}

bool BoardRotation::moves() const {
    if (rotateSeconds_ == 0) return sections_[index_].pages > 1;
    return sections_.size() > 1 || sections_[index_].pages > 1;
}

void BoardRotation::step() {
    if (page_ + 1 < sections_[index_].pages) {
        ++page_;
        return;
    }
    page_ = 0;
    // With rotation off the index stays, so the pages wrap within one section.
    if (rotateSeconds_ > 0) index_ = (index_ + 1) % sections_.size();
    key_ = sections_[index_].key;
}

bool BoardRotation::advanceTo(std::int64_t nowMs) {
    if (!moves()) return false;
    const Shown before = shown();
    const std::int64_t slot = slotMs();
    // Also bounds the loop below to 63 steps.
    if (nowMs - slotStart_ >= slot * 64) {
        // A clock that leapt (a suspended machine): carry on from now rather than replaying.
        step();
        slotStart_ = nowMs;
    }
    while (nowMs - slotStart_ >= slot) {
        step();
        // Adding whole slots keeps the rhythm when a call is late: with 10 s slots from 0, a call
        // at 25000 steps twice and leaves 20000.
        slotStart_ += slot;
    }
    return shown() != before;
}

void BoardRotation::switchSection(int delta, std::int64_t nowMs) {
    const int n = int(sections_.size());
    // Adding n before the second remainder handles going back from 0: with n = 3, -1 becomes 2.
    index_ = std::size_t(((int(index_) + delta) % n + n) % n);
    page_ = 0;
    key_ = sections_[index_].key;
    slotStart_ = nowMs;
}

void BoardRotation::nextSection(std::int64_t nowMs) { switchSection(1, nowMs); }
void BoardRotation::previousSection(std::int64_t nowMs) { switchSection(-1, nowMs); }

BoardRotation::Shown BoardRotation::shown() const { return {key_, page_, sections_[index_].pages}; }

std::optional<std::int64_t> BoardRotation::nextChangeAt() const {
    if (!moves()) return std::nullopt;
    return slotStart_ + slotMs();
}
