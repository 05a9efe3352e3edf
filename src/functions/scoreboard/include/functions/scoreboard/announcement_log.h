#pragma once
// The order in which this application saw results announced. The scoreboard's latest results are
// the most recently announced programs in this order, and zelvari-export, another process, must
// show the same, so the order is kept in a box of its own: "announcementLogBox"
// (DB::announcementLog).
//
// Entries of the log: text key = the program's id, value = an integer sequence number; a larger
// number was seen later. The log follows the program box:
// - a program whose "resultAnnounced" is "1" and that the log lacks joins it as the latest; several
//   that join at once (a program download, the first recording) join in the program box's order;
// - a logged program whose record says it is not announced (withdrawn here, by another desk or on
//   the server) leaves the log; announced again later, it joins again as the latest;
// - a logged program that has no record stays logged but is not shown. The program box is empty
//   between a download's clearing and its refill, and that must not lose the order.

#include <boxstore/box.h>

#include <QObject>
#include <QString>
#include <vector>

class BoxWatch;

// The ids the log holds, oldest first (ties of sequence numbers, which only a hand-edited log
// holds, in key order). Values that are not integers are left out.
std::vector<QString> loggedAnnouncements(const boxstore::Box& log);

struct AnnouncementChanges {
    std::vector<QString> added;      // announced and not logged, in the program box's order
    std::vector<QString> withdrawn;  // logged, with a record that is not announced
    bool empty() const { return added.empty() && withdrawn.empty(); }
};

// What the program box changes in the log `logged` (oldest first). Program records that do not
// convert to ProgramObj are left out (noted once).
AnnouncementChanges announcementChanges(const std::vector<QString>& logged,
                                        const boxstore::Box& programs);

// The announcement order as the log will hold it once it has followed the program box: the
// logged ids without the withdrawn ones, then the added ones; oldest first. A null log counts as
// empty. zelvari-export reads the order this way, so that it matches the window even when the
// application has not yet recorded the latest change.
std::vector<QString> announcementOrder(const boxstore::Box* log, const boxstore::Box& programs);

// Brings the log up to date with the program box: removes the withdrawn programs and puts the
// added ones with sequence numbers after the largest logged one. Returns whether
// anything changed. A failed write throws boxstore::BoxError.
bool recordAnnouncements(boxstore::Box& log, const boxstore::Box& programs);

// Keeps the log following the program box for the life of the application: records once when
// made (announcements made while the application was not running, or before the log existed,
// join in box order), then once per event-loop turn in which the program box changed. A write
// that fails prints one line on standard output and is tried again at the next change.
// Both boxes must outlive the recorder.
class AnnouncementRecorder : public QObject {
    Q_OBJECT
public:
    AnnouncementRecorder(boxstore::Box& log, boxstore::Box& programs, QObject* parent = nullptr);
    ~AnnouncementRecorder() override;

    // Records now; the watch calls this after every change of the program box.
    void record();

private:
    boxstore::Box& log_;
    boxstore::Box& programs_;
    BoxWatch* watch_;
};
