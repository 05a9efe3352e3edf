#pragma once
// The dashboard: the centred "Sync Participation" button, which downloads the participations
// again unless a participation download is running already, beside it "Download everything",
// which runs the first screen's four downloads (initFunctions) while the page stays as it is,
// disabled until they have returned and their records are stored (or have failed, or are held),
// with a line in the panel naming the step under way; and beneath them the status panel:
// records and last download per kind of fest data, results recorded, announced programs, and the
// flag changes not yet on the server with "Send now".
//
// Each line of the panel stays on one line, except the failure beneath a kind of data: when its
// last download failed after any that succeeded, the time and text of that failure, in red,
// wrapped, until a later download is stored. Its accessible name is the whole line with the
// failure, its tooltip the failure's whole text. The pending line is green when every change is
// on the server and red otherwise.
//
// Above the panel, first the lasting notices of what the box store recovered at start-up
// (store_notices.h), then, for each kind of data whose download was held instead of emptying a
// box that holds records, a lasting notice (an alert) says so with the button "Replace with the
// server's empty list", which empties the box as the reply asked; the notice goes when nothing is
// held.
// The page follows the boxes, the downloads' failures and held replies, and the outbox, live; it
// scrolls when they make it taller than the window.
//
// Object names: "syncParticipation", "downloadEverything", "homeStatus" (the panel),
// "statusPrograms", "statusStudents", "statusTeams", "statusParticipations" (one line each, the
// count beside it with "Count" appended, the failure beneath it with "Failure" appended; while a
// download of it runs, the bytes received on the line and "cancelPrograms", "cancelStudents",
// "cancelTeams", "cancelParticipations" at its end, which end it),
// "statusResults", "statusAnnounced", "statusPending", "statusReapplied", "sendNow",
// "statusDownloadAll" (the line of "Download everything");
// "heldPrograms", "heldStudents", "heldTeams", "heldParticipations" (the notices) with their
// buttons "replaceHeldPrograms" and so on.

#include <QDateTime>
#include <QWidget>
#include <optional>

#include "view/home/dashboard_status.h"

class Notice;
class QAbstractButton;
class QLabel;
class QPushButton;

class Home : public QWidget {
    Q_OBJECT
public:
    explicit Home(QWidget* parent = nullptr);

private:
    void scheduleRedraw();
    void redraw();
    void downloadEverything();
    // Shows the step of "Download everything" under way (1 to 4, kStoringStep), or none (0).
    void showDownloadStep(int step);

    QLabel* dataLabels_[4][2] = {};
    QLabel* failures_[4] = {};
    QPushButton* cancel_[4] = {};
    Notice* held_[4] = {};
    QWidget* notices_ = nullptr;
    QLabel* results_ = nullptr;
    QLabel* announced_ = nullptr;
    QLabel* pending_ = nullptr;
    QLabel* reapplied_ = nullptr;
    QLabel* downloadAll_ = nullptr;
    QPushButton* sendNow_ = nullptr;
    QAbstractButton* everything_ = nullptr;
    bool redrawPending_ = false;
    // The readable records of each box, counted at the first redraw after the boxes changed
    // (progress and status signals redraw the panel far more often than the boxes change).
    std::optional<ReadableCounts> readable_;
    QDateTime downloadStarted_;  // when "Download everything" was pressed
    int downloadStep_ = 0;       // its step under way, 0 when none
};
