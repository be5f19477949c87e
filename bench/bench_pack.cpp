// Pack as a whole process: a program that opens kjcg exclusively, packs it
// and ends, timed from its start to its end with its peak resident size,
// beside a `cp` of the two files and a `cp` followed by `sync` of the copies,
// each a process of its own, in the same run.  Every pack works on a fresh
// copy of the table (copied and synced untimed).
//
//   bench_pack FOLDER [REPEATS]      FOLDER holds kjcg.dbf / kjcg.dbt (gen_kjcg)
//   bench_pack --pack DIR            the measured process: packs DIR/kjcg.dbf
//   bench_pack --list DIR YEAR       a process that opens the record list's query
//                                    (applied technology of YEAR), reads ITEM_3
//                                    and NO of every row and ends

#include "db/dataset.h"
#include "db/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so that every child runs with this process's environment.
extern char **environ;

namespace {

// One child's wall time in milliseconds, its peak resident size as reported by wait4, and its raw
// wait status.
struct Run {
    double ms = 0;
    long maxRssKb = 0;
    int status = 0;
};

// No file actions are given, so the child shares this process's stdout and stderr, and the pack
// child's row count is printed. A spawn failure ends the whole benchmark.
Run runProcess(const std::vector<QByteArray> &args)
{
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    QElapsedTimer t;
    // Started before the spawn, so process creation and exit count in the time.
    t.start();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    Run r;
    struct rusage ru {};
    ::wait4(pid, &r.status, 0, &ru);
    r.ms = double(t.nsecsElapsed()) / 1e6;
    // wait4 fills `ru` for this child alone, so the peak size is not mixed with the benchmark's
    // own.
    r.maxRssKb = ru.ru_maxrss;
    return r;
}

// The target is removed first because QFile::copy does not overwrite, then fsynced so the copy's
// dirty pages reach disk before the timed pack starts.
void copySynced(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        std::exit(1);
    }
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
}

// Takes the upper middle element of an even count, for example {4,1,3,2} sorts to 1,2,3,4 and
// gives v[2] = 3, without averaging.
template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Body of the --pack child; it prints the count of kept records and returns 1 on any failure,
// which the parent checks.
int packOnly(const QString &dir)
{
    try {
        db::Table t;
        t.setDatabaseName(dir);
        t.setTableName(QStringLiteral("kjcg"));
        t.setExclusive(true);
        t.open();
        if (!t.pack()) {
            std::fprintf(stderr, "pack failed: %s\n", qPrintable(t.lastError()));
            return 1;
        }
        std::printf("%d\n", t.recordCount());
    } catch (const db::EngineError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// The year is put in front of the like wildcard, so 2009 gives item_4 like '2009%'. Both fields
// are looked up by name on every row.
int listOnly(const QString &dir, const QString &year)
{
    try {
        db::Query q;
        q.setDatabaseName(dir);
        q.setSQL(QStringLiteral("select * from kjcg where item_cglb='1' and item_4 like '%1%'").arg(year));
        q.open();
        qsizetype bytes = 0;
        int rows = 0;
        for (q.first(); !q.eof(); q.next(), ++rows)
            bytes += q.fieldByName(QStringLiteral("ITEM_3")).asString().size()
                     + q.fieldByName(QStringLiteral("NO")).asString().size();
        std::printf("%d rows, %lld characters\n", rows, (long long)bytes);
    } catch (const db::EngineError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The child modes are recognised only with their exact argument counts, before the benchmark's
    // own arguments are read.
    if (argc == 3 && QByteArray(argv[1]) == "--pack")
        return packOnly(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--list")
        return listOnly(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_pack FOLDER [REPEATS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString dbf = folder + QStringLiteral("/kjcg.dbf"), dbt = folder + QStringLiteral("/kjcg.dbt");
    const QString packDir = folder + QStringLiteral("/packrun"), cpDir = folder + QStringLiteral("/cprun");
    QDir().mkpath(packDir);
    QDir().mkpath(cpDir);
    // The absolute path of this program, so the pack child is started from it rather than found
    // through PATH.
    const QByteArray self = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath());
    std::vector<double> pack, cp, cpSync;
    std::vector<long> packRss, cpRss;
    for (int r = 0; r < repeats; ++r) {
        copySynced(dbf, packDir + QStringLiteral("/kjcg.dbf"));
        copySynced(dbt, packDir + QStringLiteral("/kjcg.dbt"));
        const Run p = runProcess({self, "--pack", QFile::encodeName(packDir)});
        // One failed pack ends the whole run, with no result printed.
        if (!WIFEXITED(p.status) || WEXITSTATUS(p.status) != 0) {
            std::fprintf(stderr, "the pack process failed\n");
            return 1;
        }
        pack.push_back(p.ms);
        packRss.push_back(p.maxRssKb);

        // Old copies are removed so that each cp writes new files.
        QFile::remove(cpDir + QStringLiteral("/kjcg.dbf"));
        QFile::remove(cpDir + QStringLiteral("/kjcg.dbt"));
        const Run c = runProcess(
            {"cp", QFile::encodeName(dbf), QFile::encodeName(dbt), QFile::encodeName(cpDir + QStringLiteral("/"))});
        cp.push_back(c.ms);
        cpRss.push_back(c.maxRssKb);

        QFile::remove(cpDir + QStringLiteral("/kjcg.dbf"));
        QFile::remove(cpDir + QStringLiteral("/kjcg.dbt"));
        // A single sh process runs cp and then sync of the two copies, so both are timed as one
        // process; the paths are in single quotes.
        const QByteArray script = "cp '" + QFile::encodeName(dbf) + "' '" + QFile::encodeName(dbt) + "' '"
                                  + QFile::encodeName(cpDir) + "/' && sync '" + QFile::encodeName(cpDir)
                                  + "/kjcg.dbf' '" + QFile::encodeName(cpDir) + "/kjcg.dbt'";
        cpSync.push_back(runProcess({"sh", "-c", script}).ms);
    }
    QDir(packDir).removeRecursively();
    QDir(cpDir).removeRecursively();
    // Medians of the repeats; the memory figures are in kilobytes and are divided by 1024 for the
    // printout.
    const double p = median(pack), c = median(cp), s = median(cpSync);
    const double mb = double(QFileInfo(dbf).size() + QFileInfo(dbt).size()) / 1e6;
    std::printf("pack process %.1f ms (peak RSS %.1f MB) | cp %.1f ms (peak RSS %.1f MB) | cp + sync %.1f ms | "
                "pack/cp %.2fx | pack/(cp+sync) %.2fx | files %.1f MB\n",
                p, double(median(packRss)) / 1024, c, double(median(cpRss)) / 1024, s, p / c, p / s, mb);
    return 0;
}
