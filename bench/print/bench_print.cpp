// Fills, lays out and renders the whole applied-technology form of a record
// with 40 completing persons and 25 committee members, and of the record
// filled to every field's width, and renders the same number of empty pages
// in the same run as the baseline.
//
//   bench_print [--repeats N] [--out FOLDER]
#include "output/fill/printpages.h"
#include "output/layouts/pages.h"
#include "report/render.h"
#include "support/printsamples.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Sorts its own copy and returns the element at index size/2, so for an even count it returns the
// upper of the two middle values; for example {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives 3. Each
// vector passed here holds repeats values, and repeats is at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Measures wall-clock time with QElapsedTimer and converts nanoseconds to milliseconds, so
// 2,500,000 ns becomes 2.5.
double timeMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// The page builder handed to PrintPages, which prefixes the instance name with 'T'.
report::ReportForm build(const QString &instance) { return layouts::buildPage(QLatin1Char('T') + instance); }

} // namespace

int main(int argc, char **argv)
{
    // Rendering needs a Qt platform but no display, so offscreen is used unless the caller has
    // already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int repeats = 5;
    QString out;
    // Options are read as flag/value pairs. The i + 1 < argc test ignores a last flag that has no
    // value, and an unknown flag is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        // atoi gives 0 for text that is not a number, and std::max then raises that to 1.
        if (qstrcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--out") == 0)
            out = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir tmp;
    // Without --out the PDFs go to a temporary folder that is removed when tmp is destroyed at the
    // end of main. With --out they are kept.
    const QString folder = out.isEmpty() ? tmp.path() : out;
    QDir().mkpath(folder);

    auto measure = [&](const char *what, const output::PrintRecord &record) {
        std::vector<double> fillMs, pdfMs, pngMs, emptyPdfMs, emptyPngMs;
        int pages = 0;
        // Runs repeats + 1 times and drops the first run's timings, so with the default of 5 there
        // are 6 runs and 5 samples.
        for (int r = 0; r < repeats + 1; ++r) { // the first run warms fonts and caches
            // A new PrintPages object in every run, so each fill starts from a fresh object.
            output::PrintPages printPages(build);
            printPages.setRecord(record);
            std::vector<report::Document> docs;
            const double fill = timeMs([&] { docs = printPages.wholeForm(output::Family::Applied); });
            // ptrs points into docs, so docs must outlive the writePdf call that uses them.
            std::vector<const report::Document *> ptrs;
            pages = 0;
            for (const auto &d : docs) {
                ptrs.push_back(&d);
                pages += d.pageCount();
            }
            const double pdf = timeMs([&] { report::writePdf(ptrs, folder + QStringLiteral("/form.pdf")); });
            const double png = timeMs([&] {
                for (const auto &d : docs)
                    for (int p = 0; p < d.pageCount(); ++p)
                        report::renderImage(d, p, 96);
            });
            // The baseline: as many empty A4 pages through the same writers.
            report::Document empty;
            // The baseline has the same number of pages as the filled form counted just above.
            empty.pages.resize(size_t(pages));
            const double emptyPdf = timeMs([&] { report::writePdf(empty, folder + QStringLiteral("/empty.pdf")); });
            const double emptyPng = timeMs([&] {
                for (int p = 0; p < pages; ++p)
                    report::renderImage(empty, p, 96);
            });
            if (r == 0)
                continue;
            fillMs.push_back(fill);
            pdfMs.push_back(pdf);
            pngMs.push_back(png);
            emptyPdfMs.push_back(emptyPdf);
            emptyPngMs.push_back(emptyPng);
        }
        // The page count printed is the one from the last run.
        std::printf("applied-technology form, %s: %d pages; median of %d runs\n", what, pages, repeats);
        std::printf("| step | form | %d empty pages | ratio |\n|---|---|---|---|\n", pages);
        std::printf("| fill + lay out every page | %.1f ms | - | - |\n", median(fillMs));
        // Each ratio divides the form's time by the baseline's; 120 ms against 40 ms prints 3.0.
        std::printf("| render to one PDF | %.1f ms | %.1f ms | %.1f |\n", median(pdfMs), median(emptyPdfMs),
                    median(pdfMs) / median(emptyPdfMs));
        std::printf("| render to 96 dpi images | %.1f ms | %.1f ms | %.1f |\n", median(pngMs), median(emptyPngMs),
                    median(pngMs) / median(emptyPngMs));
        // The empty pages need no fill, so the empty-PDF time is the baseline for fill plus PDF.
        std::printf("| fill + lay out + PDF | %.1f ms | %.1f ms | %.1f |\n", median(fillMs) + median(pdfMs),
                    median(emptyPdfMs), (median(fillMs) + median(pdfMs)) / median(emptyPdfMs));
    };
    measure("40 persons, 25 committee members", testsupport::richPrintRecord(true, 40, 25, 8, 12));
    measure("every field filled to its width", testsupport::fullWidthPrintRecord(true));
    return 0;
}
