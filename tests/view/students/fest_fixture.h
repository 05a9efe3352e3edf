/*
 * Opens the store while the fixture is constructed, then shows and activates the window in SetUp,
 * so tests can rely on keyboard focus. The put functions write through the DB handles and
 * therefore need a FestWindow whose store opened successfully.
 */
#pragma once
// A fest store in a temporary directory, with DB pointing at its boxes, a window with the
// navigation service, and builders of the records the student screens read.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "components/common/navigation.h"
#include "functions/startup.h"
#include "models/db.h"

namespace fixture {

// Both keys and values become text, so a field of another type has to be built by hand with
// boxstore::Value.
inline boxstore::Value record(std::initializer_list<std::pair<const char*, const char*>> fields) {
    boxstore::Value::Map map;
    for (const auto& [k, v] : fields) map.emplace_back(boxstore::Value(k), boxstore::Value(v));
    return boxstore::Value::map(std::move(map));
}

inline void putStudent(const char* id, const char* name, const char* section = "junior",
                       const char* team = "c1") {
    DB::students->put(id,
                      record({{"id", id}, {"name", name}, {"team", team}, {"section", section}}));
}

inline void putProgram(const char* id, const char* name) {
    DB::program->put(id,
                     record({{"id", id}, {"name", name}, {"section", "junior"}, {"type", "s"}}));
}

// The defaults describe an entry without a result: rank "0" and grade "nograde".
inline void putParticipation(const char* id, const char* studentid, const char* programid,
                             const char* rank = "0") {
    DB::programList->put(id, record({{"id", id},
                                     {"studentid", studentid},
                                     {"programid", programid},
                                     {"grade", "nograde"},
                                     {"rank", rank}}));
}

class FestWindow : public testing::Test {
protected:
    // Declaration order matters: members are destroyed in reverse, so the window goes before the
    // store, and the store before its folder.
    QTemporaryDir dir;
    StartupResult store = openFestStore(dir.filePath(QStringLiteral("store")));
    QWidget window;
    Navigator* nav = new Navigator(&window);

    void SetUp() override {
        ASSERT_TRUE(store.store) << store.error.toStdString();
        window.resize(1280, 760);
        window.show();
        window.activateWindow();
        // Without an active window QApplication::focusWidget() returns null, and the focus checks
        // would fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

}  // namespace fixture
