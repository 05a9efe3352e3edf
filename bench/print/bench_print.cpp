// The documents as the preview builds them on every change of format: a participant list of 60
// rows (four pages on A4), the result of a program with 60 participants of whom 10 are ranked,
// the team points of 60 teams, and the list printed at 1200 dpi. Names mix Latin, Malayalam and
// Arabic as the sample fest does. The participation box holds a fest's 100,000 participations
// of 1,000 programs, so that finding one program's participants is timed at that scale. Counters:
// the PDF's size in bytes; "ratio" compares a three-page list with a one-page one (the header image
// is stored once, so more pages cost little more than their text); "peak_rss_rise_kb" how far
// printing raised the peak memory.
//
// Long texts from the server: a participant list whose first name is 100 KB or 1 MB of one word
// (the worst case of line breaking) or of words, built as zelvari-export builds it, and as the
// preview builds it in a window: "longest_stall_ms" is the longest the window's event loop went
// without turning while the preview built and drew that document (goal: under 50 ms).

#include <benchmark/benchmark.h>
#include <boxstore/store.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "components/common/print_preview.h"
#include "functions/print/documents.h"
#include "functions/print/print_pdf.h"
#include "models/db.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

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
        // The rest of the fest: 997 other programs of 100 participants each (a few of them
        // unranked), whose records the documents above must pass over.
        std::vector<std::pair<boxstore::Key, boxstore::Value>> others;
        others.reserve(99700);
        for (int p = 0; p < 997; ++p) {
            const std::string program = "q" + std::to_string(p);
            for (int i = 0; i < 100; ++i) {
                const std::string s = "p60s" + std::to_string(i % 60);
                others.emplace_back(program + "-" + std::to_string(i),
                                    record({{"id", program + "-" + std::to_string(i)},
                                            {"programid", program},
                                            {"studentid", s},
                                            {"rank", i < 3 ? std::to_string(i + 1) : "0"},
                                            {"grade", "a"}}));
            }
        }
        DB::programList->putAll(std::move(others));
        // Programs of one participant with a name of 100 KB or 1 MB, in one word or in words.
        for (auto [program, size, words] : {std::tuple{"w100k", 100'000, true},
                                            {"x100k", 100'000, false},
                                            {"w1m", 1'000'000, true},
                                            {"x1m", 1'000'000, false}}) {
            DB::program->put(program, record({{"id", program},
                                              {"name", "Kolkali"},
                                              {"section", "junior"},
                                              {"type", "s"},
                                              {"resultAnnounced", "0"}}));
            std::string name;
            while (name.size() < std::size_t(size)) name += words ? "Anandu Nair " : "xxxxxxxxxx";
            name.resize(std::size_t(size));
            const std::string s = std::string(program) + "s";
            DB::students->put(
                s, record({{"id", s}, {"name", name}, {"team", "t1"}, {"morvaneId", "MV1"}}));
            DB::programList->put(std::string(program) + "-1", record({{"id", s},
                                                                      {"programid", program},
                                                                      {"studentid", s},
                                                                      {"rank", "0"},
                                                                      {"grade", "a"}}));
        }
        DB::rankPoint->put("1-aplus-ind", boxstore::Value("10"));
    }
};

Fest* fest = nullptr;

// The peak resident memory of the process so far, in kilobytes.
long peakResidentKb() {
#ifdef _WIN32
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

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

// Printing: the 60-row list's PDF handed to a 1200 dpi paged device as drawing, as the preview
// hands it to a printer. Counter: how far the process's peak resident memory rose while printing
// (drawing whole pages as images at this resolution would take over 1 GB for two A4 images).
void BM_PrintList60At1200Dpi(benchmark::State& state) {
    const Document document = generateParticipantPrint(PageFormat::a4(), programObj("p60"));
    if (!document.ok()) {
        state.SkipWithError("the list cannot be built");
        return;
    }
    const long before = peakResidentKb();
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter printer(&buffer);
        printer.setResolution(1200);
        printer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        if (!print::printPdf(document.pdf, printer).ok()) state.SkipWithError("printing failed");
        bytes = buffer.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["peak_rss_rise_kb"] = static_cast<double>(peakResidentKb() - before);
}

// The participant list of a program whose one name is state.range(0) bytes: 0 for 100 KB, 1 for
// 1 MB; state.range(1): 1 in words, 0 in one word.
const char* longProgram(const benchmark::State& state) {
    static const char* const kPrograms[2][2] = {{"x100k", "w100k"}, {"x1m", "w1m"}};
    return kPrograms[state.range(0)][state.range(1)];
}

void BM_LongNameList(benchmark::State& state) {
    const ProgramObj program = programObj(longProgram(state));
    Document document;
    for (auto _ : state) document = generateParticipantPrint(PageFormat::a4(), program);
    report(state, document);
}

// The same list in the preview of a shown window, from its opening until its pages are drawn;
// a timer of 1 ms records how long the event loop went without turning.
void BM_LongNamePreviewStall(benchmark::State& state) {
    const ProgramObj program = programObj(longProgram(state));
    double longest = 0;
    for (auto _ : state) {
        QWidget window;
        window.resize(1600, 1000);
        window.show();
        QElapsedTimer sinceTick;
        sinceTick.start();
        double stall = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        tick.start(1);
        sinceTick.restart();
        auto* preview = new PrintPreview(QStringLiteral("participant"), program, &window);
        preview->show();
        while (preview->building() || preview->rendering() || preview->pageCount() == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (!preview->message().isEmpty() && !preview->building()) break;
        }
        stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
        if (preview->pageCount() == 0) state.SkipWithError("the preview shows no pages");
        longest = std::max(longest, stall);
    }
    state.counters["longest_stall_ms"] = longest;
}

BENCHMARK(BM_ParticipantList60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongNameList)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"mb", "words"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongNamePreviewStall)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"mb", "words"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PrintList60At1200Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamPoints60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSizeThreePagesOverOne)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fest data;
    fest = &data;
    // The first build registers the fonts and decodes the header image, once per process.
    generateTeamScorePrint(PageFormat::a4(), data.standings, "all");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
