#pragma once
// The certificates the office's rule gives, with everything a certificate prints: who gets one in
// a program (each participation whose place or grade the rule names; a group program's
// certificate names the participation's student, as the result document does), in rank order
// and then by name, each with its number. The documents, the register, the screens' buttons and
// zelvari-export all list certificates through these functions, reading the boxes of DB.
//
// Nothing is skipped without a word: a participant whose student is missing or has no name yet,
// and a program whose record is missing or cannot be read, are named in `problems`.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "functions/certificates/layout.h"
#include "functions/certificates/numbers.h"
#include "models/records.h"

struct Certificate {
    QString numberKey;
    std::int64_t number = 0;
    std::optional<QDateTime> firstPrinted, lastPrinted;
    QString participationId;
    QString programId;
    QString program;  // the program's name
    QString section;  // its label ("Sub Junior")
    QString studentId;
    QString student;  // the student's name; empty when the student has none yet
    QString team;     // the full name of the student's team; empty without a team record
    Award award;

    bool printedBefore() const { return firstPrinted.has_value(); }
};

struct CertificateList {
    // Programs in the order asked for, each in rank order (ranks as whole numbers, no rank
    // last), then by name, then by student id.
    std::vector<Certificate> certificates;
    // One line per participant or program left out, or listed without a name, and why.
    QStringList problems;
    // The certificates that can be printed: those whose student has a name.
    std::vector<const Certificate*> printable() const;
};

// The certificates of the programs `programIds` by `rule`, numbered as planNumbers() numbers them
// (the stored numbers, and the next ones for certificates the box does not hold yet). A program
// id named twice is listed once. Certificates whose student has no name stay in the list (the
// register lists them) and are named in `problems`.
CertificateList certificatesOf(const QStringList& programIds, const CertificateRule& rule);

// Certificates are printed once a program's result is announced, and not before: they are what
// the stage hands over after the announcement. The line that says why a program gives none yet
// ("Elocution is not announced yet: its certificates are printed once its result is
// announced."); empty for an announced program.
QString notAnnouncedYet(const ProgramObj& program);

// certificatesOf for paper (the preview, the printer, zelvari-export's certificate documents):
// the certificates of the announced programs among `programIds`; each program that is not
// announced yet is left out and named in `problems` by notAnnouncedYet. The register lists every
// certificate, announced or not.
CertificateList certificatesToPrint(const QStringList& programIds, const CertificateRule& rule);

// The ids of the programs in which somebody earns a certificate by `rule`, in the program box's
// order; programs without a record too (after the others, in id order), since they are reported.
QStringList programsWithCertificates(const CertificateRule& rule);

// Whether somebody in the program `programId` earns a certificate by `rule` (one pass over the
// participations, reading three fields in place).
bool programEarnsCertificate(const boxstore::Box& participations, const QString& programId,
                             const CertificateRule& rule);

// Every certificate the rule gives today, printed or not, in program order and then rank order:
// the register.
CertificateList certificateRegister(const CertificateRule& rule);

// The register's columns and one row each, as zelvari-export's CSV writes them: number, program
// id, program, student id, student, team, place, grade (label), first printed, last printed
// (local time "yyyy-MM-dd HH:mm:ss", empty when never printed).
QStringList registerHeader();
QStringList registerRow(const Certificate& certificate);
