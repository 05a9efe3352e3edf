// The one door of the participation downloads (syncParticipation) and the periodic refresh:
// never two participation downloads at once, and the time of the last successful refill.

#include <QSignalSpy>
#include <QTest>

#include "api/api.h"
#include "api/download_status.h"
#include "api_fixture.h"
#include "models/db.h"

namespace {

using namespace std::chrono_literals;

class ParticipationRefreshTest : public ApiTest {};

TEST_F(ParticipationRefreshTest, TheRefreshRepeatsTheDownloadAndNeverOverlapsOne) {
    DownloadStatus& status = DownloadStatus::instance();
    const QDateTime start = QDateTime::currentDateTime();
    QSignalSpy refills(&status, &DownloadStatus::refilled);
    int overlaps = 0;
    // Each reply takes far longer than the refresh interval, and carries its own index, so the box
    // shows which reply was stored last.
    server.setAnswer([&](const ReceivedRequest&, int index) {
        // Request `index` may only leave once every earlier reply has been stored.
        if (refills.count() != index) ++overlaps;
        const QByteArray body = R"({"status":"available","data":[{"id":")" +
                                QByteArray::number(index) + R"(","rank":"1"}]})";
        return CraftedReply{httpResponse(200, "application/json", body), 150};
    });

    {
        ParticipationRefresh refresh(20ms);
        ASSERT_TRUE(refresh.active());
        ASSERT_TRUE(QTest::qWaitFor([&] { return refills.count() >= 3; }, 20000));
        // The button shares the door: while a download runs it starts none.
        ASSERT_TRUE(QTest::qWaitFor([&] { return status.participationRunning(); }, 5000));
        EXPECT_FALSE(syncParticipation());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status.participationRunning(); }, 5000));

    EXPECT_EQ(overlaps, 0);
    const int requests = int(server.requests().size());
    // One refill per request, each a whole reply: the box holds the last one alone.
    EXPECT_EQ(refills.count(), requests);
    EXPECT_EQ(ApiTest::keysOf(*DB::programList), QStringList{QString::number(requests - 1)});
    ASSERT_TRUE(status.lastRefill(FestData::Participations));
    EXPECT_GE(*status.lastRefill(FestData::Participations), start);
}

TEST_F(ParticipationRefreshTest, ZeroMinutesIsOffAndAFailedDownloadIsNoRefill) {
    server.setAnswer([](const ReceivedRequest&, int) {
        return CraftedReply{httpResponse(404, "text/plain", "gone")};
    });
    ParticipationRefresh off(0ms);
    EXPECT_FALSE(off.active());
    QSignalSpy refills(&DownloadStatus::instance(), &DownloadStatus::refilled);
    bool finished = false;
    ASSERT_TRUE(syncParticipation([&finished] { finished = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 10000));
    EXPECT_EQ(refills.count(), 0);
    EXPECT_FALSE(DownloadStatus::instance().participationRunning());
}

}  // namespace
