// The documents as the preview builds them on every change of format: a participant list of 60
// rows (four pages on A4), the result of a program with 60 participants of whom 10 are ranked,
// and the team points of 60 teams. Names mix Latin, Malayalam and Arabic as the sample fest
// does. Counters: the PDF's size in bytes; "ratio" compares a three-page list with a one-page one
// (the header image is stored once, so more pages cost little more than their text).

#include <benchmark/benchmark.h>
#include <boxstore/store.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

#include "functions/print/documents.h"
#include "models/db.h"

namespace {

const char* const kNames[] = {"Anandu Nair",      "ശ്രീലക്ഷ്മി മേനോൻ", "فاطمة عبد الرحمن",
                              "Muhammed Basheer", "ആയിഷ കരീം",      "يوسف حسين"};
const char* const kTeams[] = {"Darul Huda", "ദാറുൽ ഹുദാ കാമ്പസ്", "كلية النور", "Café Lumière House"};

boxstore::Value record(std::initializer_list<std::pair<const char*, std::string>> fields) {
    boxstore::Value::Map map;
    for (const auto& [k, v] : fields) map.emplace_back(boxstore::Value(k), boxstore::Value(v));
    return boxstore::Value::map(std::move(map));
}

struct Fest {
    QTemporaryDir dir;
    std::unique_ptr<boxstore::Store> store;
    Standings standings;

    Fest() {
        store = std::make_unique<boxstore::Store>(dir.path().toStdString());
        DB::program = &store->open("programBox");
        DB::students = &store->open("studentsBox");
        DB::programList = &store->open("programListBox");
        DB::campus = &store->open("campusBox");
        DB::rankPoint = &store->open("rankPointBox");
        for (int t = 0; t < 60; ++t) {
            const std::string id = "t" + std::to_string(t);
            const std::string name = std::string(kTeams[t % 4]) + " " + std::to_string(t);
            DB::campus->put(id, record({{"id", id}, {"campusId", id}, {"name", name}}));
            StandingsEntry entry{TeamObj(*DB::campus->get(id)), {}};
            entry.points[5] = 1000 - t;
            standings.push_back(entry);
        }
        // Programs of 60, 18 and 41 participants.
        for (auto [program, n] : {std::pair{"p60", 60}, {"p18", 18}, {"p41", 41}}) {
            DB::program->put(program, record({{"id", program},
                                              {"name", "Mappilappattu"},
                                              {"section", "senior"},
                                              {"type", "s"},
                                              {"resultAnnounced", "1"}}));
            for (int i = 0; i < n; ++i) {
                const std::string s = std::string(program) + "s" + std::to_string(i);
                DB::students->put(s, record({{"id", s},
                                             {"name", kNames[i % 6]},
                                             {"team", "t" + std::to_string(i % 60)},
                                             {"morvaneId", "MV" + std::to_string(10000 + i)}}));
                const std::string rank = i < 10 ? std::to_string(10 - i) : "0";
                DB::programList->put(std::string(program) + "-" + std::to_string(i),
                                     record({{"id", s},
                                             {"programid", program},
                                             {"studentid", s},
                                             {"rank", rank},
                                             {"grade", "aplus"}}));
            }
        }
        DB::rankPoint->put("1-aplus-ind", boxstore::Value("10"));
    }
};

Fest* fest = nullptr;

ProgramObj programObj(const char* id) { return ProgramObj(*DB::program->get(id)); }

void report(benchmark::State& state, const Document& document) {
    if (!document.ok()) state.SkipWithError(document.error.toStdString().c_str());
    state.counters["bytes"] = static_cast<double>(document.pdf.size());
}

void BM_ParticipantList60(benchmark::State& state) {
    const ProgramObj program = programObj("p60");
    Document document;
    for (auto _ : state) document = generateParticipantPrint(PageFormat::a4(), program);
    report(state, document);
}

void BM_ResultDocument(benchmark::State& state) {
    Document document;
    for (auto _ : state) document = generateResultPrint(PageFormat::a4(), "p60");
    report(state, document);
}

void BM_TeamPoints60(benchmark::State& state) {
    Document document;
    for (auto _ : state)
        document = generateTeamScorePrint(PageFormat::a4(), fest->standings, "all");
    report(state, document);
}

void BM_ListSizeThreePagesOverOne(benchmark::State& state) {
    Document one, three;
    for (auto _ : state) {
        one = generateParticipantPrint(PageFormat::a4(), programObj("p18"));
        three = generateParticipantPrint(PageFormat::a4(), programObj("p41"));
    }
    state.counters["one_page_bytes"] = static_cast<double>(one.pdf.size());
    state.counters["three_page_bytes"] = static_cast<double>(three.pdf.size());
    state.counters["ratio"] = static_cast<double>(three.pdf.size()) / one.pdf.size();
}

BENCHMARK(BM_ParticipantList60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamPoints60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSizeThreePagesOverOne)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Fest data;
    fest = &data;
    // The first build registers the fonts and decodes the header image, once per process.
    generateTeamScorePrint(PageFormat::a4(), data.standings, "all");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
