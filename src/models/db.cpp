/*
 * Defines the box handles, null until something assigns them, and chooses by name how a box is
 * opened when its file is damaged.
 */
#include "models/db.h"

boxstore::Box* DB::program = nullptr;
boxstore::Box* DB::students = nullptr;
boxstore::Box* DB::programList = nullptr;
boxstore::Box* DB::campus = nullptr;
boxstore::Box* DB::rankPoint = nullptr;
boxstore::Box* DB::outbox = nullptr;
boxstore::Box* DB::announcementLog = nullptr;
boxstore::Box* DB::history = nullptr;
boxstore::Box* DB::certificateLayout = nullptr;
boxstore::Box* DB::certificateNumbers = nullptr;

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, whatever the locale, so "programbox" matches "programBox".
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool isRefilledBox(std::string_view name) {
    for (std::string_view refilled : {"programBox", "studentsBox", "programListBox", "campusBox"})
        if (sameName(name, refilled)) return true;
    return false;
}

boxstore::OpenOptions boxOpenOptions(std::string_view name) {
    if (isRefilledBox(name)) return {boxstore::OnDamage::Cut, boxstore::OnUnreadable::SetAside};
    // A name outside the refilled list, even a misspelt one, lands here, so an unknown box keeps
    // what can be recovered.
    return {boxstore::OnDamage::SkipPast, boxstore::OnUnreadable::Salvage};
}
