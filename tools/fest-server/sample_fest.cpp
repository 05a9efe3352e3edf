/*
 * Builds a made-up fest of teams, students, programs and participations in memory from a sample
 * kind and a seed. generateSample works in stages that rest on one another: students are drawn
 * into teams and sections, programs get planned entry counts, and only then are entries picked,
 * graded and numbered. One SampleRandom is passed through all stages, so its state links them:
 * adding, removing or reordering a draw changes the data that follows for the same seed. Between
 * stages, teams and students are known by zero-based indexes, which become id strings when a
 * record is written.
 */
#include "sample_fest.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fest {
namespace {

// splitmix64: tiny, fast and fully specified, so a seed means the same fest everywhere.
class SampleRandom {
public:
    // Any seed will do, zero included, because next() adds a constant to the state before mixing
    // it.
    explicit SampleRandom(std::uint64_t seed) : state_(seed) {}

    // Advances the state by a fixed odd step and returns a scrambled copy of it. The arithmetic is
    // unsigned 64-bit, so overflow wraps by definition; a signed or narrower type would break the
    // sequence.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform enough for sample data; n must be positive.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // True for draws 0 to percent - 1 out of 0 to 99, so chance(30) succeeds on 0 to 29. It uses
    // up one draw whatever the outcome.
    bool chance(int percent) { return below(100) < percent; }

    // The list must not be empty, since below() would then divide by zero. The result refers into
    // the list, so it lives only as long as the list does.
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

    // Moves `count` randomly chosen items to the front (partial Fisher-Yates).
    template <typename T>
    void shuffleFront(std::vector<T>& items, std::size_t count) {
        // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty list from
        // wrapping the unsigned subtraction. The last item is skipped because it has nothing left
        // to swap with.
        for (std::size_t i = 0; i < count && i + 1 < items.size(); ++i) {
            // Draws from the part not yet settled, i itself included. With 5 items and a count of
            // 2, the first step picks among 5 and the second among the remaining 4, so no item can
            // be chosen twice.
            const auto j = i + static_cast<std::size_t>(below(static_cast<int>(items.size() - i)));
            std::swap(items[i], items[j]);
        }
    }

    template <typename T>
    void shuffle(std::vector<T>& items) {
        shuffleFront(items, items.size());
    }

private:
    std::uint64_t state_;
};

// A section's position here is also its index in bySection and byTeamSection below. The extra
// program section "zz" is left out on purpose: no student belongs to it, and the lookups that find
// no match fall back to all students.
const std::array<std::string, 5> kSections = {"minor", "premier", "subjunior", "junior", "senior"};

// Names in three scripts, so that search, sorting and printing meet real text: Latin (with
// Latin-1 accents and a few letters beyond Latin-1), Malayalam and Arabic.
const std::vector<std::string> kLatinFirst = {
    "Aaron",  "Adam",  "Aisha",   "Ameen",  "Anand",  "Anjali", "Arjun", "Bilal", "Diya",
    "Farhan", "Hana",  "Ibrahim", "José",   "Zoë",    "Renée",  "Chloé", "Noël",  "Søren",
    "Åsa",    "Björn", "Maëlle",  "Lúcia",  "Nasrin", "Rahul",  "Safa",  "Shifa", "Yusuf",
    "Zainab", "Nihal", "Rinsha",  "Muhsin", "Irfan",  "Łukasz"};
const std::vector<std::string> kLatinLast = {
    "Abdulla",  "Ahmed",  "Basheer", "Hussain", "Kareem", "Menon", "Nair",     "Rahman", "Thomas",
    "Varghese", "Müller", "Pérez",   "Núñez",   "Ölund",  "Çelik", "Sørensen", "Dvořák"};
const std::vector<std::string> kMalayalamFirst = {"അനന്തു",     "മുഹമ്മദ്", "ഫാത്തിമ", "അഭിരാമി",
                                                  "ശ്രീലക്ഷ്മി", "നിഹാൽ", "ആയിഷ",   "റിൻഷ",
                                                  "സഫ്വാൻ",    "ഹന്ന",   "അമീൻ",   "ദിയ"};
const std::vector<std::string> kMalayalamLast = {"റഹ്മാൻ", "നായർ", "ബഷീർ", "കരീം", "മേനോൻ", "ഹുസൈൻ"};
const std::vector<std::string> kArabicFirst = {"محمد", "فاطمة",   "أحمد", "عائشة", "يوسف",
                                               "زينب", "إبراهيم", "مريم", "عمر",   "خديجة"};
const std::vector<std::string> kArabicLast = {"عبد الرحمن", "الكريم", "حسين",
                                              "النور",      "الأمين", "صالح"};

// Used in turn for the teams; when there are more teams than names, generateSample starts over and
// adds a number to keep the names distinct.
const std::vector<std::string> kTeamNames = {
    "Al Noor Campus",     "Darul Huda",     "ദാറുൽ ഹുദാ കാമ്പസ്", "Crescent Valley",
    "كلية النور",         "Thanal Academy", "മർകസ് വാലി",      "Sirajul Huda",
    "Café Lumière House", "مدرسة الهدى",    "Green Meadows",  "Ponnani Campus"};

const std::vector<std::string> kIndividualPrograms = {"Elocution English",
                                                      "Elocution Malayalam",
                                                      "Elocution Arabic",
                                                      "Essay Writing",
                                                      "Story Telling",
                                                      "Quiz",
                                                      "Calligraphy",
                                                      "Pencil Drawing",
                                                      "Water Colour",
                                                      "Poem Recitation",
                                                      "Qira'ath",
                                                      "Hifz",
                                                      "Madh Song",
                                                      "Mappilappattu",
                                                      "News Reading",
                                                      "Extempore",
                                                      "Translation",
                                                      "Spelling Bee",
                                                      "Café Quiz",
                                                      "കവിതാ പാരായണം",
                                                      "മാപ്പിളപ്പാട്ട്",
                                                      "പ്രസംഗം",
                                                      "കഥാരചന",
                                                      "ഉപന്യാസം",
                                                      "خطابة",
                                                      "تلاوة القرآن",
                                                      "خط عربي",
                                                      "إنشاء"};
const std::vector<std::string> kGroupPrograms = {
    "Group Song", "Dafmuttu", "Kolkali", "Oppana",  "Vattappattu", "Debate",
    "Collage",    "ദഫ്മുട്ട്",    "ഒപ്പന",    "കോൽക്കളി", "نشيد",        "مسابقة جماعية"};

const std::vector<std::string> kRules = {
    "Time: 5 minutes. Judged on content, language and presentation.",
    "Time: 3 minutes. No written notes on stage.",
    "Topic given 10 minutes before the start; 2 pages at most.",
    "സമയം: 5 മിനിറ്റ്. വിഷയം വേദിയിൽ നൽകും.", "المدة: خمس دقائق."};
const std::vector<std::string> kTopics = {
    "Environment and us", "The river remembers", "Kindness", "മഴ", "الصداقة", "Light & Shade"};

// Grades of a graded participant who did not place, weighted by how often they are given.
const std::vector<std::string> kGradePool = {
    "aplus", "aplus", "aplus", "a", "a", "a",     "a",     "a", "bplus",   "bplus",
    "bplus", "bplus", "b",     "b", "b", "cplus", "cplus", "c", "nograde", "nograde"};

// A prefix, then n with leading zeros to width digits ("ZC", 7, 2 gives "ZC07"). Built by
// appending to the prefix: a literal put before a temporary string ("C" + std::to_string(n)) makes
// GCC 12 at -O3 warn of overlapping copies (-Wrestrict) that cannot happen.
std::string numbered(std::string_view prefix, int n, std::size_t width = 1) {
    // Padding is a minimum width and never cuts digits off: numbered("ZC", 123, 2) gives "ZC123".
    const std::string digits = std::to_string(n);
    std::string text(prefix);
    // The comparison comes first because width - digits.size() is unsigned and would wrap to a
    // huge count for a number longer than width.
    text.append(width > digits.size() ? width - digits.size() : 0, '0');
    text += digits;
    return text;
}

std::string twoDigits(int n) { return numbered({}, n, 2); }

std::string personName(SampleRandom& random) {
    // Out of ten draws, 0 to 4 give a Latin name, 5 to 7 a Malayalam one and 8 or 9 an Arabic one.
    // First and last name come from the same script.
    const int script = random.below(10);
    if (script < 5) return random.pick(kLatinFirst) + " " + random.pick(kLatinLast);
    if (script < 8) return random.pick(kMalayalamFirst) + " " + random.pick(kMalayalamLast);
    return random.pick(kArabicFirst) + " " + random.pick(kArabicLast);
}

// Stage code of an entry within its program: "A", "B", ..., "Z", "AA", "AB", ...
std::string codeLetter(int index) {
    std::string code;
    // Counts in base 26 without a zero digit, hence the n - 1 in both places. Index 25 gives n =
    // 26, which writes "Z" and ends; index 26 gives n = 27, which writes "A", carries 1 and writes
    // another "A".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        code.insert(code.begin(), char('A' + (n - 1) % 26));
    return code;
}

// What is settled about a program before its record is written. All plans must exist first,
// because the entry counts are shared out across them.
struct ProgramPlan {
    std::string section;
    bool group = false;
    // Planned number of entries: teams for a group program, students for an individual one. Zero
    // means a program without entries, which is then never completed or graded.
    int participants = 0;
};

}  // namespace

SampleSize sampleSize(SampleKind kind) {
    // The numbers depend on one another: the entries of the group programs have to fit within the
    // total participations, or generateSample throws.
    if (kind == SampleKind::Large) return {60, 20000, 1000, 20, 100000};
    return {12, 600, 150, 6, 2500};
}

std::string sampleName(SampleKind kind) { return kind == SampleKind::Large ? "large" : "small"; }

FestRecords generateSample(SampleKind kind, std::uint64_t seed) {
    const SampleSize size = sampleSize(kind);
    SampleRandom random(seed);
    FestRecords fest;

    // Teams. Row ids and campus ids differ on purpose: teams are keyed by "campusId".
    std::vector<std::string> teamIds, teamNames;
    for (int i = 0; i < size.teams; ++i) {
        // How many times the name list has been used up. With 12 names, team index 12 is in round
        // 1 and becomes "Al Noor Campus 2".
        const int round = i / static_cast<int>(kTeamNames.size());
        std::string name = kTeamNames[static_cast<std::size_t>(i) % kTeamNames.size()];
        if (round > 0) name += numbered(" ", round + 1);
        teamIds.push_back(numbered("C", i + 1));
        teamNames.push_back(name);
        Json team = Json::object();
        team["id"] = std::to_string(i + 1);
        team["campusId"] = teamIds.back();
        team["name"] = name;
        team["email"] = numbered("campus", i + 1) + "@fest.example";
        team["status"] = "1";
        team["campusCode"] = numbered("ZC", i + 1, 2);
        fest.teams.push_back(std::move(team));
    }

    // Students, each in one team and one age section.
    const int firstStudentId = 5001;
    // Team index of each student, by student index; the entries look it up later to fill in their
    // campusId.
    std::vector<int> studentTeam;
    std::vector<std::vector<int>> bySection(kSections.size());
    // Students by team and then section, so that a group entry can be given a member of the right
    // age. Both levels are sized up front because students are filed by index.
    std::vector<std::vector<std::vector<int>>> byTeamSection(
        teamIds.size(), std::vector<std::vector<int>>(kSections.size()));
    std::vector<std::vector<int>> byTeam(teamIds.size());
    std::vector<int> everyone;
    for (int i = 0; i < size.students; ++i) {
        const int team = random.below(size.teams);
        const int section = random.below(static_cast<int>(kSections.size()));
        studentTeam.push_back(team);
        bySection[static_cast<std::size_t>(section)].push_back(i);
        byTeamSection[static_cast<std::size_t>(team)][static_cast<std::size_t>(section)].push_back(
            i);
        byTeam[static_cast<std::size_t>(team)].push_back(i);
        everyone.push_back(i);
        Json student = Json::object();
        student["id"] = std::to_string(firstStudentId + i);
        student["name"] = personName(random);
        student["campus"] = teamNames[static_cast<std::size_t>(team)];
        student["team"] = teamIds[static_cast<std::size_t>(team)];
        student["chest"] = std::to_string(1001 + i);
        student["morvaneId"] = numbered("MV24", i + 1, 5);
        student["section"] = kSections[static_cast<std::size_t>(section)];
        student["point"] = "0";
        fest.students.push_back(std::move(student));
    }

    // Programs: the five sections in equal shares plus a few of "zz", in random id order.
    std::vector<ProgramPlan> plans;
    for (int i = 0; i < size.programs; ++i) {
        ProgramPlan plan;
        // The last zzPrograms plans get "zz" and those before them cycle through the five
        // sections. The shuffle after the loop breaks up this pattern, as a program's id is its
        // position in the shuffled list.
        plan.section = i < size.programs - size.zzPrograms
                           ? kSections[static_cast<std::size_t>(i) % kSections.size()]
                           : std::string("zz");
        plan.group = random.chance(30);
        plans.push_back(plan);
    }
    random.shuffle(plans);

    // Upper limit on a program's entries. It has to agree with the pool that entries are later
    // drawn from, since that step takes `participants` items without checking the pool's size.
    auto eligibleCount = [&](const ProgramPlan& plan) {
        if (plan.group) return size.teams;
        if (plan.section == "zz") return size.students;
        for (std::size_t s = 0; s < kSections.size(); ++s)
            if (kSections[s] == plan.section) return static_cast<int>(bySection[s].size());
        return 0;
    };

    // How many take part in each program: a group program has one entry per team taking part (its
    // group), an individual program shares what is left, unevenly; about one in a hundred
    // individual programs has no entries yet.
    int left = size.participations;
    // A weight of 0 marks a program that takes no share of what is left, either because it is a
    // group program or because it is to stay empty. Both loops below skip those.
    std::vector<int> weights(plans.size(), 0);
    int weightSum = 0;
    int emptyLeft = std::max(1, size.programs / 100);
    for (std::size_t p = 0; p < plans.size(); ++p) {
        if (plans[p].group) {
            // Between half of the teams and all of them: with 12 teams, 6 plus a draw of 0 to 6.
            plans[p].participants =
                std::min(size.teams, size.teams / 2 + random.below(size.teams / 2 + 1));
            left -= plans[p].participants;
        } else if (emptyLeft > 0 && p % 37 == 36) {
            // Candidates are positions 36, 73, 110 and so on. One that holds a group program is
            // passed over, and the next candidate may be used instead.
            --emptyLeft;
        } else {
            // Weights run from 50 to 150, so before rounding and the cap one program's share is at
            // most three times another's.
            weights[p] = 50 + random.below(101);
            weightSum += weights[p];
        }
    }
    // Stops when group entries alone exceed the total, or when no individual program can take the
    // rest; in the latter case the top-up loop below could never finish.
    if (left < 0 || weightSum == 0) throw std::logic_error("sample sizes do not fit");
    int given = 0;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        if (weights[p] == 0) continue;
        // Each share is rounded down and capped: with 1600 left, a weight of 100 and a sum of
        // 10000, a program gets 16 entries, or fewer if fewer students are eligible. The shares
        // therefore never add up to more than `left`.
        plans[p].participants =
            std::min(eligibleCount(plans[p]),
                     static_cast<int>(static_cast<long long>(left) * weights[p] / weightSum));
        given += plans[p].participants;
    }
    // Hands out what rounding and capping left over, one entry at a time in turn, to programs that
    // still have room. The sizes must leave enough eligible students across the weighted programs,
    // because the loop ends only when `given` reaches `left`.
    for (std::size_t p = 0; given < left; p = (p + 1) % plans.size()) {
        if (weights[p] != 0 && plans[p].participants < eligibleCount(plans[p])) {
            ++plans[p].participants;
            ++given;
        }
    }

    // Program records and their entries. About 40 % of the programs with entries are completed:
    // every entry graded and up to three places given (one each of 1, 2 and 3). A few others are
    // graded without places yet. Completed results are often synced and announced.
    Json entries = Json::array();
    for (std::size_t p = 0; p < plans.size(); ++p) {
        const ProgramPlan& plan = plans[p];
        const std::string programId = std::to_string(p + 1);
        const bool completed = plan.participants > 0 && random.chance(40);
        // Drawn only for programs that have entries and are not completed, so this is 5 % of the
        // remainder, not of all programs.
        const bool gradedOnly = !completed && plan.participants > 0 && random.chance(5);

        std::vector<std::string> names = plan.group ? kGroupPrograms : kIndividualPrograms;
        std::string name = random.pick(names);
        if (random.chance(15)) name += numbered(" ", 2 + random.below(3));

        // A minute within 30 days, which fits September exactly. A draw of 1500 is day 2 at 01:00,
        // giving "2024-09-02 01:00" and random seconds.
        const int minutes = random.below(30 * 24 * 60);
        const std::string addedOn = numbered("2024-09-", 1 + minutes / (24 * 60), 2) + " " +
                                    twoDigits(minutes / 60 % 24) + ":" + twoDigits(minutes % 60) +
                                    ":" + twoDigits(random.below(60));

        Json program = Json::object();
        program["id"] = programId;
        program["name"] = name;
        program["section"] = plan.section;
        program["addedOn"] = addedOn;
        program["type"] = plan.group ? "g" : "s";
        program["isCompleted"] = completed ? "1" : "0";
        // This flag and the next are drawn separately, so a completed program may be announced
        // without being declared, or the other way round. Programs that are not completed have
        // both at "0".
        program["resultDeclared"] = completed && random.chance(75) ? "1" : "0";
        program["resultAnnounced"] = completed && random.chance(60) ? "1" : "0";
        program["rules"] = random.pick(kRules);
        program["topics"] = random.chance(30) ? random.pick(kTopics) : std::string();
        fest.programs.push_back(std::move(program));

        // Who takes part.
        std::vector<int> chosen;
        if (plan.group) {
            std::vector<int> teams(static_cast<std::size_t>(size.teams));
            for (int t = 0; t < size.teams; ++t) teams[static_cast<std::size_t>(t)] = t;
            // Only the first `participants` positions need to be random, and they hold different
            // teams, so a team enters a group program at most once.
            random.shuffleFront(teams, static_cast<std::size_t>(plan.participants));
            for (int k = 0; k < plan.participants; ++k) {
                const auto team = static_cast<std::size_t>(teams[static_cast<std::size_t>(k)]);
                // One student stands for the whole group. Any member of the team will do unless
                // the team has students in the program's section, in which case the pick is
                // limited to those; "zz" matches no section and keeps the whole team.
                const std::vector<int>* pool = &byTeam[team];
                for (std::size_t s = 0; s < kSections.size(); ++s)
                    if (kSections[s] == plan.section && !byTeamSection[team][s].empty())
                        pool = &byTeamSection[team][s];
                // A team without students yields no entry, so `chosen` can be shorter than
                // planned. The results below are sized by `chosen` for that reason.
                if (!pool->empty()) chosen.push_back(random.pick(*pool));
            }
        } else if (plan.participants > 0) {
            // A copy, because the shuffle reorders it while `everyone` and `bySection` are still
            // needed for later programs.
            std::vector<int> pool = everyone;
            for (std::size_t s = 0; s < kSections.size(); ++s)
                if (kSections[s] == plan.section) pool = bySection[s];
            random.shuffleFront(pool, static_cast<std::size_t>(plan.participants));
            chosen.assign(pool.begin(), pool.begin() + plan.participants);
        }

        // Results.
        std::vector<std::string> grades(chosen.size(), "nograde");
        std::vector<std::string> ranks(chosen.size(), "0");
        if (completed || gradedOnly)
            for (auto& grade : grades) grade = random.pick(kGradePool);
        if (completed) {
            // A program with one or two entries gives out only that many places, starting from the
            // first.
            const std::size_t places = std::min<std::size_t>(3, chosen.size());
            std::vector<std::size_t> order(chosen.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            // Shuffles positions rather than the entries themselves, so the first `places`
            // positions name different entries and no one gets two ranks.
            random.shuffleFront(order, places);
            for (std::size_t place = 0; place < places; ++place) {
                ranks[order[place]] = std::to_string(place + 1);
                static const std::vector<std::string> top = {"aplus", "aplus", "a"};
                static const std::vector<std::string> third = {"a", "bplus", "bplus", "nograde"};
                // Replaces the grade drawn above, so first and second place always have "aplus" or
                // "a", while a third place can be as low as "nograde".
                grades[order[place]] = random.pick(place < 2 ? top : third);
            }
        }

        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const auto student = static_cast<std::size_t>(chosen[i]);
            Json entry = Json::object();
            entry["id"] = "";  // numbered below, once every entry is known
            entry["programid"] = programId;
            entry["studentid"] = std::to_string(firstStudentId + chosen[i]);
            // Taken from the student's own team, which for a group program is also the team that
            // was drawn.
            entry["campusId"] = teamIds[static_cast<std::size_t>(studentTeam[student])];
            entry["rank"] = ranks[i];
            entry["grade"] = grades[i];
            // Not read by the application; shows that unknown members are carried through.
            entry["codeLetter"] = codeLetter(static_cast<int>(i));
            entries.push_back(std::move(entry));
        }
    }

    // Entries were registered in no particular order; number them in that order.
    std::vector<std::size_t> order(entries.size());
    // `order` starts as every index once and is only shuffled, so each entry is moved out exactly
    // once and the ids run from 1 without gaps.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    random.shuffle(order);
    for (std::size_t i = 0; i < order.size(); ++i) {
        Json entry = std::move(entries[order[i]]);
        entry["id"] = std::to_string(i + 1);
        fest.participations.push_back(std::move(entry));
    }
    return fest;
}

}  // namespace fest
