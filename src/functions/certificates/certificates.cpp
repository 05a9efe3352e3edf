/*
 * Turns participation records into a sorted list of certificates, with text messages for what
 * cannot be read or printed. certificatesOf is the core: it collects the earned awards, plans
 * their numbers, then joins in program, student and team data from the boxes shared through DB.
 * certificatesToPrint puts an announcement check in front of it, while certificateRegister feeds
 * it the programs that have an award, announced or not. The register functions at the end turn a
 * certificate into a row of text. Boxes are tested for null before use, so a closed one leads to a
 * message or missing data.
 */
#include "functions/certificates/certificates.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "data/tables.h"
#include "functions/text.h"
#include "models/db.h"
#include "models/records.h"

namespace {

// Passes the size along because a string_view need not end in a zero byte.
QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Counts UTF-8 bytes, not characters: 100 characters of three bytes each make 300 and are refused.
// Checked before a boxstore::Key is built from the text.
bool usableKey(const QString& text) { return !text.isEmpty() && text.toUtf8().size() <= 255; }

// A rank for ordering: a whole number without leading zeros; 0 and texts that are no number
// after every numbered rank.
bool rankBefore(const QString& a, const QString& b) {
    const bool aNumbered = !a.isEmpty() && a.front().isDigit();
    const bool bNumbered = !b.isEmpty() && b.front().isDigit();
    if (aNumbered != bNumbered) return aNumbered;
    // Two ranks without a number count as equal, so the sort falls through to the student's name.
    if (!aNumbered) return false;
    // With no leading zeros the shorter number is the smaller: "2" comes before "10", which a
    // plain text comparison would reverse.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Remembers students and team names for one certificatesOf run, so a student with several
// certificates is read once. Failed lookups are remembered too, as an empty optional or an empty
// name.
struct Reader {
    std::unordered_map<QString, std::optional<StudentObj>> students;
    std::unordered_map<QString, QString> teams;

    const std::optional<StudentObj>& student(const QString& id) {
        // try_emplace reports fresh only for an id not asked before; the box is read just then.
        // The returned reference stays valid as the map grows, since unordered_map does not move
        // its elements.
        auto [it, fresh] = students.try_emplace(id);
        if (fresh && DB::students && usableKey(id))
            it->second = readRecord<StudentObj>(*DB::students, boxstore::Key(id.toStdString()));
        return it->second;
    }
    const QString& team(const QString& campusId) {
        auto [it, fresh] = teams.try_emplace(campusId);
        if (fresh && DB::campus && usableKey(campusId))
            if (const auto t =
                    readRecord<TeamObj>(*DB::campus, boxstore::Key(campusId.toStdString())))
                it->second = t->name;
        return it->second;
    }
};

QString timeText(const std::optional<QDateTime>& t) {
    return t ? t->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

}  // namespace

// The pointers lead into this list's own vector: they hold only while the list lives and its
// certificates are not added to, removed or reordered.
std::vector<const Certificate*> CertificateList::printable() const {
    std::vector<const Certificate*> out;
    out.reserve(certificates.size());
    for (const Certificate& c : certificates)
        if (!c.student.isEmpty()) out.push_back(&c);
    return out;
}

CertificateList certificatesOf(const QStringList& programIds, const CertificateRule& rule) {
    CertificateList out;
    if (!DB::programList) {
        out.problems << QStringLiteral("The participation box is not open.");
        return out;
    }
    const std::vector<EarnedCertificate> earned = earnedCertificates(*DB::programList, rule);
    // Planned from all earned certificates, not just those of the asked programs, so the plan does
    // not depend on which programs the caller picked.
    const NumberPlan plan = planNumbers(DB::certificateNumbers, earned);

    std::map<QString, std::vector<const EarnedCertificate*>> byProgram;
    // Only asked ids get a slot, so the loop below drops awards of other programs. The slots point
    // into earned, which must stay unchanged until the end.
    for (const QString& id : programIds) byProgram.try_emplace(id);
    for (const EarnedCertificate& e : earned) {
        const auto it = byProgram.find(e.programId);
        if (it != byProgram.end()) it->second.push_back(&e);
    }

    Reader reader;
    QSet<QString> done;
    for (const QString& programId : programIds) {
        // An id given twice is handled once; otherwise its certificates would be listed twice.
        if (done.contains(programId)) continue;
        done.insert(programId);
        const auto& entries = byProgram[programId];
        // Checked before the program is read, so a program without certificates causes no message
        // even if its record is missing.
        if (entries.empty()) continue;
        std::optional<ProgramObj> program;
        if (DB::program && usableKey(programId))
            program = readRecord<ProgramObj>(*DB::program, boxstore::Key(programId.toStdString()));
        if (!program) {
            out.problems << QStringLiteral(
                                "Program %1 is not in the program box or cannot be read: its %2 "
                                "certificates are left out.")
                                .arg(programId)
                                .arg(entries.size());
            continue;
        }
        // Start of this program's block. The loop adds exactly one certificate per entry, so entry
        // i belongs to certificate first + i; skipping an entry would pair ranks with the wrong
        // certificates in the sort below.
        const std::size_t first = out.certificates.size();
        for (const EarnedCertificate* e : entries) {
            Certificate c;
            c.numberKey = numberKey(e->participationId, e->award);
            if (const auto n = numberOf(DB::certificateNumbers, plan, c.numberKey)) {
                c.number = n->number;
                c.firstPrinted = n->firstPrinted;
                c.lastPrinted = n->lastPrinted;
            }
            c.participationId = e->participationId;
            c.programId = programId;
            c.program = program->name;
            c.section = getSection(program->section);
            c.studentId = e->studentId;
            c.award = e->award;
            const auto& student = reader.student(e->studentId);
            if (student) {
                // A name of blanks only becomes empty, which is the mark printable() filters on;
                // other names keep their spaces as stored.
                c.student = student->name.trimmed().isEmpty() ? QString() : student->name;
                c.team = reader.team(student->team);
            }
            if (c.student.isEmpty()) {
                const QString why =
                    student ? QStringLiteral("student %1 has no name yet").arg(e->studentId)
                            : QStringLiteral("its student \"%1\" is not in the student box")
                                  .arg(e->studentId);
                // The certificate stays in the list despite the message. The three-text arg()
                // fills its places in one pass, so a "%2" inside a program name is not replaced.
                out.problems << QStringLiteral(
                                    "%1: the certificate of participation %2 cannot "
                                    "be printed: %3.")
                                    .arg(program->name, e->participationId, why);
            }
            out.certificates.push_back(std::move(c));
        }
        // Rank order, then by name; ranks of the entries as the numbering read them.
        std::vector<std::pair<QString, Certificate>> ranked;
        ranked.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            ranked.emplace_back(entries[i]->rank, std::move(out.certificates[first + i]));
        // Ranks "10", "2", "2" with students Asha, Zoya, Binu come out as Binu, Zoya, Asha. Equal
        // names fall back to the student id, and full ties keep the order of the entries.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            if (rankBefore(a.first, b.first)) return true;
            if (rankBefore(b.first, a.first)) return false;
            const int byName = a.second.student.compare(b.second.student, Qt::CaseInsensitive);
            if (byName != 0) return byName < 0;
            return a.second.studentId < b.second.studentId;
        });
        for (std::size_t i = 0; i < ranked.size(); ++i)
            out.certificates[first + i] = std::move(ranked[i].second);
    }
    return out;
}

// An empty result means announced. Only the exact text "1" counts; any other value, including an
// empty one, gives the message.
QString notAnnouncedYet(const ProgramObj& program) {
    if (program.resultAnnounced == QLatin1String("1")) return {};
    return QStringLiteral(
               "%1 is not announced yet: its certificates are printed once its result "
               "is announced.")
        .arg(program.name.isEmpty() ? program.id : program.name);
}

CertificateList certificatesToPrint(const QStringList& programIds, const CertificateRule& rule) {
    QStringList announced;
    QStringList refused;
    for (const QString& id : programIds) {
        std::optional<ProgramObj> program;
        if (DB::program && usableKey(id))
            program = readRecord<ProgramObj>(*DB::program, boxstore::Key(id.toStdString()));
        // A program that cannot be read is told of by certificatesOf.
        const QString why = program ? notAnnouncedYet(*program) : QString();
        // An unreadable program also arrives here with an empty text and is passed on. Refusals
        // are compared by message, so a repeated program is told of once.
        if (why.isEmpty())
            announced << id;
        else if (!refused.contains(why))
            refused << why;
    }
    CertificateList out = certificatesOf(announced, rule);
    out.problems = refused + out.problems;
    return out;
}

QStringList programsWithCertificates(const CertificateRule& rule) {
    QStringList out;
    if (!DB::programList) return out;
    // Program ids as UTF-8, as the participations hold them: one pass, three fields in place.
    static constexpr std::string_view kFields[] = {"programid", "rank", "grade"};
    const RuleMatcher matcher(rule);
    // Holds its own copies of the ids, each once however many participations earn.
    std::set<std::string, std::less<>> earning;
    DB::programList->forEachTextFields(
        kFields, [&](const boxstore::Key& key, const boxstore::TextFields& f) {
            const auto programId = f[0].asText();
            // Integer keys are passed over here and in programEarnsCertificate, as are records
            // without a program id.
            if (key.isInt() || !programId) return;
            const auto [place, grade] =
                matcher.award(f[1].asText().value_or(""), f[2].asText().value_or(""));
            if (!place.empty() || !grade.empty()) earning.emplace(*programId);
        });
    // The program box's order is its keys' order, and a program's key is its id.
    if (DB::program)
        for (const boxstore::Key& key : DB::program->keys())
            if (!key.isInt())
                if (const auto it = earning.find(key.asText()); it != earning.end()) {
                    out << QString::fromStdString(*it);
                    // Erased after the copy above, so what remains are ids with no record in the
                    // program box. With box order P2, P1 and earning P1, P2, P9 the result is P2,
                    // P1, P9.
                    earning.erase(it);
                }
    for (const std::string& id : earning) out << QString::fromStdString(id);
    return out;
}

bool programEarnsCertificate(const boxstore::Box& participations, const QString& programId,
                             const CertificateRule& rule) {
    static constexpr std::string_view kFields[] = {"programid", "rank", "grade"};
    const std::string wanted = programId.toStdString();
    bool earns = false;
    participations.forEachTextFields(
        kFields, [&](const boxstore::Key& key, const boxstore::TextFields& f) {
            // The scan is not stopped at the first hit; the flag just makes the remaining visits
            // return at once. A missing program id never equals the wanted one.
            if (earns || key.isInt() || f[0].asText() != std::string_view(wanted)) return;
            earns = awardOf(rule, f[1].asText().value_or(""), f[2].asText().value_or("")).earned();
        });
    return earns;
}

CertificateList certificateRegister(const CertificateRule& rule) {
    return certificatesOf(programsWithCertificates(rule), rule);
}

// Column names in the order registerRow fills them; change both together.
QStringList registerHeader() {
    return {QStringLiteral("number"),       QStringLiteral("programid"),
            QStringLiteral("program"),      QStringLiteral("studentid"),
            QStringLiteral("student"),      QStringLiteral("team"),
            QStringLiteral("place"),        QStringLiteral("grade"),
            QStringLiteral("firstPrinted"), QStringLiteral("lastPrinted")};
}

QStringList registerRow(const Certificate& c) {
    QString grade;
    // Translates the stored value to its label, "aplus" to "A+". A grade not in the table leaves
    // the column empty.
    for (const TableEntry& entry : grades)
        if (fromView(entry.value) == c.award.grade) grade = fromView(entry.label);
    return {QString::number(c.number),
            c.programId,
            c.program,
            c.studentId,
            c.student,
            c.team,
            c.award.place,
            grade,
            timeText(c.firstPrinted),
            timeText(c.lastPrinted)};
}
