// Certificates over the large sample, on this thread's processor time, best of --runs N (default
// 3): the list the rule gives (the register), the numbering of every certificate into a fresh
// number box (what the application does once after the first download), every certificate listed
// and drawn one program at a time (as certificates-all writes them) and all in one document (the
// Results screen's button over every announced program), each held to 2 ms per certificate; the
// first page of the largest program's run (listing, drawing that page, rendering it as the
// preview does), held to 200 ms; and the programs that give certificates (read at each drawing of
// the Results screen) and the recorder's step after a change, held to 50 ms, the longest the
// window may stall.

#include <boxstore/store.h>

#include <QGuiApplication>
#include <cstdio>

#include "bench_support.h"
#include "functions/certificates/certificates.h"
#include "functions/print/certificates.h"
#include "functions/print/page_renderer.h"
#include "models/db.h"

using bench::Sample;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = std::max(1, bench::intArgument(argc, argv, "--runs", 3));
    const bench::LargeSample sample(bench::textArgument(argc, argv, "--server"));
    sample.printCounts();
    std::printf("%d runs, best of each\n", runs);
    const CertificateLayout layout = CertificateLayout::defaults();
    const QDate today = QDate::currentDate();

    CertificateList all;
    const Sample listed = bench::bestOf(runs, [&] { all = certificateRegister(layout.rule); });
    QStringList programs;
    // What the Results screen reads on each redraw to enable its button.
    const Sample earning =
        bench::bestOf(runs, [&] { programs = programsWithCertificates(layout.rule); });
    const auto printable = all.printable();
    std::printf("%zu certificates over %lld programs (%lld problems)\n", all.certificates.size(),
                static_cast<long long>(programs.size()),
                static_cast<long long>(all.problems.size()));
    if (printable.empty()) return 1;
    const double count = double(printable.size());

    const Sample numbered = bench::bestOf(runs, [&] {
        DB::certificateNumbers->clear();
        recordNumbers(*DB::certificateNumbers, *DB::programList, layout.rule);
    });

    // What the application's recorder does after each change of the participations: one result
    // recorded, the numbers followed.
    const Sample followed = bench::bestOf(
        runs, [&] { recordNumbers(*DB::certificateNumbers, *DB::programList, layout.rule); });

    // One document per program from one list of them all, as certificates-all writes them.
    std::size_t bytes = 0;
    const Sample perProgram = bench::bestOf(runs, [&] {
        bytes = 0;
        const CertificateList list = certificateRegister(layout.rule);
        const auto shown = list.printable();
        for (auto from = shown.begin(); from != shown.end();) {
            auto to = std::find_if(from, shown.end(), [&](const Certificate* c) {
                return c->programId != (*from)->programId;
            });
            bytes += generateCertificates(layout, {from, to}, today, "p").pdf.size();
            from = to;
        }
    });
    Document one;
    const Sample together =
        bench::bestOf(runs, [&] { one = generateCertificates(layout, printable, today, "all"); });
    CertificateLayout forms = layout;
    forms.paper = PaperKind::PrePrinted;
    const Sample preprinted =
        bench::bestOf(runs, [&] { (void)generateCertificates(forms, printable, today, "all"); });

    // The largest program's run as the preview opens it: its list, its first page drawn, and
    // that page rendered at the preview's starting size.
    QString largest;
    std::size_t most = 0;
    for (const QString& id : programs) {
        std::size_t n = 0;
        for (const Certificate& c : all.certificates) n += c.programId == id;
        if (n > most) most = n, largest = id;
    }
    const Sample firstPage = bench::bestOf(runs, [&] {
        const CertificateList list = certificatesOf({largest}, layout.rule);
        const auto shown = list.printable();
        const Document page = generateCertificates(
            layout, {shown.begin(), shown.begin() + std::min<std::size_t>(1, shown.size())}, today,
            largest, CertificateView::Preview);
        const auto pdf = print::PageRenderer::open(page.pdf);
        if (pdf) (void)pdf->render(0, QSize(480, 340));
    });

    bench::printHeading("Certificates of the large sample");
    bench::printMeasure("list every certificate (register)", listed, 0);
    bench::printMeasureUnder("programs in which somebody earns one", earning, 50.0);
    bench::printMeasure("number every certificate into an empty box", numbered, 0);
    bench::printMeasureUnder("follow one change of the participations", followed, 50.0);
    bench::printMeasureUnder("per certificate, one document per program",
                             {perProgram.wall / count, perProgram.cpu / count}, 2.0);
    bench::printMeasureUnder("per certificate, all in one document",
                             {together.wall / count, together.cpu / count}, 2.0);
    bench::printMeasureUnder("per certificate, pre-printed forms, one document",
                             {preprinted.wall / count, preprinted.cpu / count}, 2.0);
    bench::printMeasureUnder("first page of the largest program's run", firstPage, 200.0);
    std::printf("bytes: %.1f per certificate one program at a time, %.1f in one document\n",
                double(bytes) / count, double(one.pdf.size()) / count);
    return 0;
}
