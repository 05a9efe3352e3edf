#pragma once
// What the box store recovered while start-up opened the boxes, kept for the whole run: each
// recovery prints its line on standard output as it happens (RecoveryNote::line: the box, the
// offsets, the bytes and where they are kept) and stays as a lasting notice on the dashboard until
// the office dismisses it.

#include <boxstore/recovery.h>

#include <QObject>
#include <QString>
#include <vector>

struct StoreRecovery {
    boxstore::RecoveryNote note;
    QString notice;  // recoveryNoticeText(note)
    bool dismissed = false;
};

class StoreRecoveries : public QObject {
    Q_OBJECT
public:
    static StoreRecoveries& instance();

    // The store's reporter at start-up: prints the note's line and keeps its notice.
    void record(const boxstore::RecoveryNote& note);
    const std::vector<StoreRecovery>& all() const { return recoveries_; }
    void dismiss(std::size_t index);
    // Forgets every recovery (a new store directory, in tests).
    void clear();

signals:
    void changed();

private:
    std::vector<StoreRecovery> recoveries_;
};

// The notice of one recovery in the office's words: which box (by what it holds and its name),
// what was cut or set aside and where it is kept, and what came back — "10 of 10 unsent changes
// kept" — or, for a box the downloads refill, that the next download restores it.
QString recoveryNoticeText(const boxstore::RecoveryNote& note);
