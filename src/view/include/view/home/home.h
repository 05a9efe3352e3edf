#pragma once
// The dashboard: the centred "Sync Participation" button, which downloads the participations
// again unless a participation download is running already, beside it "Download everything",
// which starts a new first screen as the menu's title does, and beneath them the status panel:
// records and last download per kind of fest data, results recorded, announced programs, and the
// flag changes not yet on the server with "Send now".
//
// Each line of the panel stays on one line; the pending line is green when every change is on the
// server and red otherwise.
//
// Object names: "syncParticipation", "downloadEverything", "homeStatus" (the panel),
// "statusPrograms", "statusStudents", "statusTeams", "statusParticipations" (one line each),
// "statusResults", "statusAnnounced", "statusPending", "statusReapplied", "sendNow".

#include <QWidget>

class QLabel;
class QPushButton;

class Home : public QWidget {
    Q_OBJECT
public:
    explicit Home(QWidget* parent = nullptr);

private:
    void scheduleRedraw();
    void redraw();

    QLabel* dataLabels_[4][2] = {};
    QLabel* results_ = nullptr;
    QLabel* announced_ = nullptr;
    QLabel* pending_ = nullptr;
    QLabel* reapplied_ = nullptr;
    QPushButton* sendNow_ = nullptr;
    bool redrawPending_ = false;
};
