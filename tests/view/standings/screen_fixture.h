#pragma once
// Shared set-up of the screen tests: a fest store in a temporary folder (the DB handles point at
// its boxes), the settings aimed at a crafted loopback server that accepts every upload, and a
// window with the navigation service, so that pages, dialogs and message bars behave as in the
// application.

#include <gtest/gtest.h>

#include <QColor>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "components/common/navigation.h"
#include "components/common/question.h"
#include "crafted_server.h"
#include "functions/startup.h"

class QAbstractItemView;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline const QString kTestApiKey = QStringLiteral("0123456789abcdef0123456789abcdef");

struct ShownBar {
    QString text;
    QColor color;
};

using Fields = std::vector<std::pair<const char*, const char*>>;

class ScreenTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A small fest. Teams Alpha (C1), Beta (C2), Gamma (C3, no members, no results); students
    // Anu (C1), Bala (C1), Chitra (C2). Announced programs J1 (junior, individual), J2 (junior,
    // group), S1 (senior, individual); U1 (junior, individual) is not announced. Points:
    // 1-aplus-ind 40, 2-a-ind 30, 1-aplus-grp 25. Ranked: Anu 1/aplus in J1 and 2/a in S1, Chitra
    // 2/a in J1 and 1/aplus in U1, Chitra 1/aplus in J2 for C2.
    // Team totals, all: C1 70, C2 55, C3 0; junior: C2 55, C1 40; senior: C1 30.
    // Champions, junior: Chitra 70, Anu 40; senior: Anu 30; minor: nobody.
    void putSmallFest();

    // Points the settings at a port where nothing listens.
    void takeServerDown();

    // Puts a record of text fields under `key`.
    static void put(boxstore::Box& box, const char* key, const Fields& fields);

    // Makes `page` the page shown in the window and lays it out.
    template <class Page>
    Page* show(Page* page) {
        nav->replacePage(page);
        settle();
        return page;
    }
    // Runs what is queued on the event loop (box watches, layouts).
    static void settle();
    static bool waitFor(const std::function<bool()>& done, int ms = 5000);
    // The content of the topmost dialog cast to T, or null.
    template <class T>
    T* topDialog() const {
        const auto open = nav->openDialogs();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last()->content());
    }

    // The question on top, null when none shows.
    Question* question() const;
    // Answers the question on top from the keyboard, as a person would after reading it: Enter
    // (yes) or Escape (no).
    void answer(bool yes);
    // The bar with Undo showing, null when none shows.
    SnackBar* offer() const { return nav->snacks().currentOffer(); }
    // Presses the Undo of the bar showing.
    void pressUndo();
    // The pointer leaves `list`'s rows.
    static void leave(QAbstractItemView* list);

    QTemporaryDir dir;
    CraftedServer server;
    StartupResult store;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    std::vector<ShownBar> bars;
};
