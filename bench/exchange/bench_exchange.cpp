// Export and import of records with their sub-table rows, beside the
// archiver alone packing and unpacking the same text files.
//
//   bench_exchange [--records N] [--scale 1000,5000,20000] [--repeats R]
//   bench_exchange --export-from DATA_FOLDER N OUT_FOLDER
//       writes the first N live records of DATA_FOLDER to OUT_FOLDER/cgsbqy.arj
//   bench_exchange --import-into DATA_FOLDER PACKAGE
//       imports PACKAGE into DATA_FOLDER (every question answered yes); the
//       whole-program benchmark takes this process's peak resident size
//
// Every record has 3 persons, 2 cooperating organisations, 2 committee
// members and 1 patent, a summary memo of about 600 bytes and Chinese names.

#include "data/rows.h"
#include "data/schema.h"
#include "db/gbk.h"
#include "exchange/archiver.h"
#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "fillrecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace exchange;

namespace {

// Returns a Prompt whose ask callback answers every question with kYes, so export and import never
// stop for input; every Exporter and Importer below is built with one of these.
Prompt quiet()
{
    Prompt p;
    p.ask = [](const QString &, const QString &, Tone, int) { return int(kYes); };
    return p;
}

// Takes the list by value and sorts the copy, then returns the middle element; with an even count
// it takes the upper of the two middle values (four values give index 2). The list must hold at
// least one value, so repeats must be at least 1.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times one run of the arj program in folder, process start included, and waits with no timeout.
// Standard input is the null device, so arj reads end of input rather than blocking on the
// terminal. A non-zero exit only prints arj's output; the elapsed time is still returned and
// counted.
double runArj(const QStringList &args, const QString &folder)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("arj"), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "arj failed: %s\n", p.readAll().constData());
    return t.nsecsElapsed() / 1e6;
}

// Milliseconds for the three import steps, in the order they run.
struct ImportTimes {
    double unpack, load, save;
};

// Lays out a fresh data folder and empties the importer's staging before the timer starts, so
// neither counts. One timer is restarted between choosePackage, load and save to time each step
// alone. A failed choose or load is only printed; the later steps still run and are timed.
ImportTimes importInto(const QString &folder, const QString &package, Archiver &arj)
{
    data::layOutDataFolder(folder);
    Importer im(folder, arj, quiet());
    im.emptyStaging();
    QElapsedTimer t;
    t.start();
    if (!im.choosePackage(package))
        std::fprintf(stderr, "choose failed\n");
    const double unpack = t.nsecsElapsed() / 1e6;
    t.restart();
    if (!im.load())
        std::fprintf(stderr, "load failed\n");
    const double load = t.nsecsElapsed() / 1e6;
    t.restart();
    im.save();
    return {unpack, load, t.nsecsElapsed() / 1e6};
}

} // namespace

// Flags take the argument that follows them; the loop stops one short of the end, so a flag given
// last is ignored, and unknown arguments are skipped. The two single-shot modes are recognised by
// their exact argument count.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int records = 5000, repeats = 3;
    QList<int> scale{1000, 5000, 20000};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--records"))
            records = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--repeats"))
            repeats = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--scale")) {
            scale.clear();
            for (const QString &s : args[i + 1].split(QLatin1Char(',')))
                scale << s.toInt();
        }
    }
    // Checked before every mode, including the single-shot ones, since each of them goes through
    // arj.
    if (!ArjArchiver::available()) {
        std::fprintf(stderr, "arj is not installed\n");
        return 1;
    }
    ArjArchiver arj;
    // Collects the first N rows that are not deleted, in table order; deleted rows do not count
    // towards N, and an N that is zero or not a number gives an empty list. Exits 1 when
    // exportRecords fails.
    if (args.size() == 5 && args[1] == QLatin1String("--export-from")) {
        const data::TablePtr kjcg = data::openTableFile(args[2], data::file::kjcg);
        QList<int> rows;
        for (int r = 0; r < kjcg->rowCount() && rows.size() < args[3].toInt(); ++r)
            if (!kjcg->isDeleted(r))
                rows << r;
        QDir().mkpath(args[4]);
        return Exporter(args[2], arj, quiet()).exportRecords(args[4], rows) ? 0 : 1;
    }
    // Unlike importInto, this does not lay out the folder, so DATA_FOLDER must already exist.
    // Exits 1 if choosing or loading the package fails and 0 once save has run.
    if (args.size() == 4 && args[1] == QLatin1String("--import-into")) {
        Importer im(args[2], arj, quiet());
        im.emptyStaging();
        if (!im.choosePackage(args[3]) || !im.load())
            return 1;
        im.save();
        return 0;
    }
    // Everything under work (source, out, texts and every unN and importN folder) is deleted when
    // main returns.
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("source"));
    benchfill::fill(source, records);
    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    // Export, and the archiver alone on the same files.
    QList<double> exportMs, textsMs, packMs, unpackMs, importUnpack, importLoad, importSave;
    const QString texts = work.filePath(QStringLiteral("texts"));
    QDir().mkpath(texts);
    QList<int> rows;
    // fill marks no row deleted, so the indices 0 to records-1 name every record it wrote.
    for (int r = 0; r < records; ++r)
        rows << r;
    qint64 textBytes = 0;
    for (int i = 0; i < repeats; ++i) {
        // Each repeat starts without the previous repeat's package.
        QFile::remove(out + QStringLiteral("/cgsbqy.arj"));
        Exporter ex(source, arj, quiet());
        QElapsedTimer t;
        t.start();
        ex.exportRecords(out, rows);
        exportMs << t.nsecsElapsed() / 1e6;
        t.restart();
        // Times only the building of the member texts; writing them into texts is left untimed so
        // that arj alone can pack exactly the same bytes.
        const auto members = ex.memberTexts(rows);
        textsMs << t.nsecsElapsed() / 1e6;
        // Reset on each repeat, so the size printed is that of the last repeat's texts.
        textBytes = 0;
        QStringList names;
        for (const auto &m : members) {
            QFile f(texts + QLatin1Char('/') + m.first);
            f.open(QIODevice::WriteOnly);
            f.write(m.second);
            textBytes += m.second.size();
            names << m.first;
        }
        // Without this, the second repeat would add to the first repeat's archive instead of
        // packing a new one.
        QFile::remove(texts + QStringLiteral("/alone.arj"));
        packMs << runArj(QStringList{QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-i"),
                                     QStringLiteral("-+"), QStringLiteral("-2d"), QStringLiteral("alone.arj")}
                             + names,
                         texts);
        // Each repeat extracts into its own unN folder, so no earlier extraction is already
        // present.
        const QString un = work.filePath(QStringLiteral("un%1").arg(i));
        QDir().mkpath(un);
        unpackMs << runArj({QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("-i"), QStringLiteral("-+"),
                            texts + QStringLiteral("/alone.arj")},
                           un);
        // Each repeat imports into a new importN folder, so every import starts from an empty
        // layout.
        const ImportTimes it =
            importInto(work.filePath(QStringLiteral("import%1").arg(i)), out + QStringLiteral("/cgsbqy.arj"), arj);
        importUnpack << it.unpack;
        importLoad << it.load;
        importSave << it.save;
    }
    std::printf(
        "records: %d (each with 3 persons, 2 organisations, 2 committee members, 1 patent); text files %.1f MB\n",
        records, textBytes / 1e6);
    std::printf("| step | median ms | baseline | baseline ms | ratio |\n|---|---|---|---|---|\n");
    // Each ratio is a step's median divided by the arj median: export rows against `arj a`, import
    // rows against `arj e`. For example, 900 ms against 450 ms prints 2.00.
    const double pack = median(packMs), unpack = median(unpackMs);
    std::printf("| export (texts + arj + marks) | %.0f | arj a alone | %.0f | %.2f |\n", median(exportMs), pack,
                median(exportMs) / pack);
    std::printf("| export texts only | %.0f | arj a alone | %.0f | %.2f |\n", median(textsMs), pack,
                median(textsMs) / pack);
    std::printf("| import unpack (list + arj e + copy) | %.0f | arj e alone | %.0f | %.2f |\n", median(importUnpack),
                unpack, median(importUnpack) / unpack);
    std::printf("| import load into staging | %.0f | arj e alone | %.0f | %.2f |\n", median(importLoad), unpack,
                median(importLoad) / unpack);
    std::printf("| import save into the tables | %.0f | arj e alone | %.0f | %.2f |\n", median(importSave), unpack,
                median(importSave) / unpack);

    // Import at several sizes: the time per record should stay flat.
    std::printf(
        "\n| records | unpack ms | load ms | save ms | total ms | us per record |\n|---|---|---|---|---|---|\n");
    // Each size gets its own temporary folder and is exported and imported once, with no repeats
    // and no median. The last column is total ms × 1000 / n; for example, 5000 ms over 5000
    // records gives 1000.0 µs per record.
    for (int n : scale) {
        QTemporaryDir w;
        const QString src = w.filePath(QStringLiteral("src"));
        benchfill::fill(src, n);
        const QString o = w.filePath(QStringLiteral("o"));
        QDir().mkpath(o);
        QList<int> all;
        for (int r = 0; r < n; ++r)
            all << r;
        Exporter(src, arj, quiet()).exportRecords(o, all);
        const ImportTimes it = importInto(w.filePath(QStringLiteral("dst")), o + QStringLiteral("/cgsbqy.arj"), arj);
        const double total = it.unpack + it.load + it.save;
        std::printf("| %d | %.0f | %.0f | %.0f | %.0f | %.1f |\n", n, it.unpack, it.load, it.save, total,
                    total * 1000 / n);
    }
    return 0;
}
