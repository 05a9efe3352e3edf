#pragma once
// Certificate numbers. Each certificate the rule gives carries a number that stays the same for
// the same participation and award (a reprint gives the same number; a changed result or rule
// that changes what a certificate is for gives a new one). The numbers are kept in the box
// "certificateNumberBox" (DB::certificateNumbers), with when each certificate was first and last
// printed, so they survive restarts and zelvari-export, another process, prints the same ones.
//
// Entries: text key = numberKey() of the participation and award, value = a map
//   {"number": integer, "firstPrinted": date-time, "lastPrinted": date-time}
// whose two times are absent until the certificate is first printed. Numbers count up from 1.
//
// The box follows the participations and the rule, as the announcement log follows the
// programs: every certificate the rule gives and the box lacks gets the next number after the
// largest one, several at once in numbering order (program id in key order, then place, placeless
// last, then participation key order). Entries are never removed: a certificate that the rule no
// longer gives keeps its number, and gets it back when the rule gives it again.

#include <boxstore/box.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "functions/certificates/rule.h"

class BoxWatch;

// "<participation id>/<place>/<grade>", for instance "1207/1/aplus" or "1207//a".
QString numberKey(const QString& participationId, const Award& award);

struct NumberRecord {
    std::int64_t number = 0;
    std::optional<QDateTime> firstPrinted, lastPrinted;
};
using CertificateNumbers = std::unordered_map<QString, NumberRecord>;

// Every entry of the box whose value holds an integer "number"; a null box holds none.
CertificateNumbers readNumbers(const boxstore::Box* box);

// One certificate the rule gives, as the numbering sees it.
struct EarnedCertificate {
    QString participationId;
    QString programId;
    QString studentId;
    QString rank;  // as rankNumber() reads it ("" for no place), or the stored text
    Award award;
};

// Every participation of the box that earns a certificate by `rule`, in numbering order.
// Participations that are not maps, or whose "programid" is not a text, are left out.
std::vector<EarnedCertificate> earnedCertificates(const boxstore::Box& participations,
                                                  const CertificateRule& rule);

// The numbers the box will give the earned certificates it lacks once it has followed `earned`:
// the next numbers after the largest stored one, in numbering order (`added`, in that order).
// zelvari-export numbers with this, so that it prints what the application records. The stored
// values are decoded only when something is missing: following a change that adds nothing reads
// no more than the keys.
struct NumberPlan {
    std::vector<std::pair<QString, std::int64_t>> added;
    std::unordered_map<QString, std::int64_t> addedByKey;
};
NumberPlan planNumbers(const boxstore::Box* numbers, const std::vector<EarnedCertificate>& earned);

// The number of the certificate `key` as the box holds it, or as `plan` will add it (then
// without times); nothing when neither knows it.
std::optional<NumberRecord> numberOf(const boxstore::Box* numbers, const NumberPlan& plan,
                                     const QString& key);

// Puts the numbers planNumbers() adds, in one write. Returns whether anything was added. A failed
// write throws boxstore::BoxError; the box is unchanged then.
bool recordNumbers(boxstore::Box& numbers, const boxstore::Box& participations,
                   const CertificateRule& rule);

// Notes that the certificates `printed` (key and number) were printed at `when`: the last printed
// time becomes `when`, the first printed time too when it was absent. One write; a failed write
// throws boxstore::BoxError.
void recordPrinted(boxstore::Box& numbers,
                   const std::vector<std::pair<QString, std::int64_t>>& printed,
                   const QDateTime& when);

// recordNumbers() with the rule stored in `layouts`, as the application records after a change:
// a write that fails prints one line on standard output instead of throwing.
void catchUpNumbers(boxstore::Box& numbers, const boxstore::Box& participations,
                    const boxstore::Box& layouts);

// The catch-up of a start or a close: when `numbers` holds the mark of a catch-up made with the
// participations and layouts as they are now, nothing is read; otherwise catchUpNumbers(), then
// the mark is stored. The mark (under the integer key 0, which no certificate uses) holds the
// size in bytes and entries of the participation box's file and the size of the layout box's;
// any change made through the store grows or rewrites a file, so a start after a clean close
// reads nothing, and a start after a crash catches up.
void settleNumbers(boxstore::Box& numbers, const boxstore::Box& participations,
                   const boxstore::Box& layouts);

// Keeps the numbers following the participations and the rule stored in `layouts` for the life of
// the application: settles once when made, then catches up once per
// event-loop turn in which either box changed. A write that fails prints one line on standard
// output and is tried again at the next change. The boxes must outlive the recorder; settle()
// before closing them leaves the mark for the next start.
class CertificateNumberRecorder : public QObject {
    Q_OBJECT
public:
    CertificateNumberRecorder(boxstore::Box& numbers, boxstore::Box& participations,
                              boxstore::Box& layouts, QObject* parent = nullptr);
    ~CertificateNumberRecorder() override;

    void record();
    void settle();

private:
    boxstore::Box& numbers_;
    boxstore::Box& participations_;
    boxstore::Box& layouts_;
    BoxWatch* watch_;
};
