// Kills a child process in the middle of an import, an overwriting import, a
// re-dating and a deletion (at random instants, at every row write the store
// names, and inside file writes, cut where a kill or a file-size limit cuts
// them), then opens the data folder as the program does and checks that no
// sub-table row is left without its record, that every record is whole or
// absent, that the person pool holds the persons of the saved records only,
// and that nothing that was there before is lost.
//
// Then the same after a power cut: the file changes of an overwriting import,
// a deletion, a re-dating and a start-up pack are recorded through the
// engine's one seam, and every state a power cut can leave is rebuilt from
// them and opened.
//
// SORVEL_KILL_LONG=1 runs ten times the random kills and every write instant.

#include "base/text.h"
#include "data/dm.h"
#include "data/records.h"
#include "data/rows.h"
#include "data/schema.h"
#include "db/fileio.h"
#include "db/gbk.h"
#include "exchange/importer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QStringLiteral("; ")).toStdString(); }
QT_END_NAMESPACE

namespace {

const QStringList kModes{QStringLiteral("save"), QStringLiteral("overwrite"), QStringLiteral("redate"),
                         QStringLiteral("delete")};
// Rows of every record in the sub-tables, in data::subTables() order.
const int kShape[4] = {1, 2, 1, 1};
constexpr int kMainRecords = 6;
constexpr int kStagedRecords = 8; // the first four share name and organisation with a main record

QByteArray g(const QString &s) { return db::gbk::encodeLossy(s); }

void addRow(const QString &folder, const QString &file, const QList<QPair<QString, QByteArray>> &values,
            const QByteArray &summary = {})
{
    const data::TablePtr t = data::openTableFile(folder, file);
    data::PreparedRow p = data::prepareRow(*t, {});
    for (const auto &[field, value] : values)
        data::setText(*t, p, field, value);
    if (!summary.isEmpty())
        p.memos.insert(t->schema().indexOf(QStringLiteral("ITEM_13")), summary);
    t->appendRow(p.record, p.memos);
    t->sync();
}

QString personName(const QString &record, int n) { return record + QStringLiteral("的完成人") + QString::number(n); }

void addRecord(const QString &folder, data::Store store, const QByteArray &key, const QString &name)
{
    addRow(folder, data::recordFile(store),
           {{QStringLiteral("ITEM_4"), key},
            {QStringLiteral("ITEM_DQDM"), "."},
            {QStringLiteral("ITEM_3"), g(name)},
            {QStringLiteral("ITEM_9"), g(QStringLiteral("某研究院"))},
            {QStringLiteral("ITEM_CGLB"), "1"}},
           g(name + QStringLiteral("的成果简介。").repeated(60)));
    for (int i = 0; i < 4; ++i) {
        for (int n = 0; n < kShape[i]; ++n) {
            QList<QPair<QString, QByteArray>> values{{QStringLiteral("ITEM_4"), key},
                                                     {QStringLiteral("ITEM_DQDM"), "."}};
            if (data::subTables()[i].exchangeName == QLatin1String("CGWCR"))
                values.append({QStringLiteral("ITEM_180"), g(personName(name, n))});
            addRow(folder, data::subTables()[i].file(store), values);
        }
    }
}

QString mainName(int i) { return QStringLiteral("成果%1").arg(i); }
QString stagedName(int i) { return i < 4 ? mainName(i) : QStringLiteral("来稿%1").arg(i); }
// A person of a staged record whom the pool knows already, by an older key.
const QString kPooled = personName(stagedName(5), 0);
const QByteArray kPooledKey = "2000000001";

// The folder every run starts from: six records, eight staged ones (the
// first four with the names of main records), one person in the pool.
void layOutBase(const QString &base)
{
    data::layOutDataFolder(base);
    for (int i = 0; i < kMainRecords; ++i)
        addRecord(base, data::Store::Main, QByteArray::number(2009000001 + i), mainName(i));
    for (int i = 0; i < kStagedRecords; ++i)
        addRecord(base, data::Store::Staging, QByteArray::number(2009000101 + i), stagedName(i));
    addRow(base, data::file::cgwcrNew,
           {{QStringLiteral("ITEM_4"), kPooledKey},
            {QStringLiteral("ITEM_DQDM"), "."},
            {QStringLiteral("ITEM_180"), g(kPooled)}});
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
}

// A record as found: its name, key and how many rows each sub-table holds.
struct Found {
    QString name;
    QByteArray key;
    int subs[4] = {0, 0, 0, 0};
    bool whole() const { return std::equal(subs, subs + 4, kShape); }
};

struct Tally {
    int trials = 0, instants = 0, cuts = 0, whole = 0, absent = 0, orphans = 0, broken = 0;
};

// The records of a store, and the sub-table rows whose record is missing.
QList<Found> records(const QString &folder, data::Store store, int &orphans)
{
    const data::RecordTables tables(folder, store);
    QHash<QPair<QByteArray, QByteArray>, int> at;
    QList<Found> out;
    const db::TableFile &rec = tables.record();
    const int k = rec.schema().indexOf(u"ITEM_4"), d = rec.schema().indexOf(u"ITEM_DQDM"),
              n = rec.schema().indexOf(QStringLiteral("ITEM_3"));
    data::forEachLiveRow(rec, [&](int r) {
        Found f;
        f.name = db::gbk::decode(data::trimmedField(rec, r, n));
        f.key = data::trimmedField(rec, r, k);
        at.insert({f.key, data::trimmedField(rec, r, d)}, int(out.size()));
        out << f;
    });
    for (int i = 0; i < 4; ++i) {
        const db::TableFile &t = tables.sub(i);
        const int sk = t.schema().indexOf(u"ITEM_4"), sd = t.schema().indexOf(u"ITEM_DQDM");
        data::forEachLiveRow(t, [&](int r) {
            const auto it = at.constFind({data::trimmedField(t, r, sk), data::trimmedField(t, r, sd)});
            if (it == at.constEnd())
                ++orphans;
            else
                ++out[*it].subs[i];
        });
    }
    return out;
}

// Opens the folder through the program's own open path, then checks it.
// Returns what is wrong, empty when nothing is.
QStringList check(const QString &folder, const QString &mode, Tally &tally)
{
    DM = new TDM(folder);
    delete DM;
    DM = nullptr;
    QStringList wrong;
    if (QFile::exists(data::recordJournalPath(folder)))
        wrong << QStringLiteral("journal left");
    int orphans = 0;
    const QList<Found> main = records(folder, data::Store::Main, orphans);
    const QList<Found> staged = records(folder, data::Store::Staging, orphans);
    tally.orphans += orphans;
    if (orphans)
        wrong << QStringLiteral("%1 orphan rows").arg(orphans);
    for (const Found &f : main + staged) {
        if (!f.whole()) {
            ++tally.broken;
            wrong << QStringLiteral("%1 (%2) not whole").arg(f.name, QString::fromLatin1(f.key));
        }
    }
    const auto count = [](const QList<Found> &in, const QString &name, bool newOnly = false) {
        return int(std::count_if(in.begin(), in.end(), [&](const Found &f) {
            return f.name == name && (!newOnly || f.key.toLongLong() > 2009000000 + kMainRecords);
        }));
    };
    for (int i = 0; i < kMainRecords; ++i) {
        const QString name = mainName(i);
        const int inMain = count(main, name);
        if (mode == QLatin1String("delete") && i % 2 == 0) {
            (inMain ? tally.whole : tally.absent)++;
            if (inMain > 1)
                wrong << name + QStringLiteral(" twice");
        } else if (mode != QLatin1String("save") || i >= 4) {
            if (inMain != 1)
                wrong << QStringLiteral("%1 found %2 times").arg(name).arg(inMain);
        }
    }
    if (mode == QLatin1String("save") || mode == QLatin1String("overwrite")) {
        for (int i = 0; i < kStagedRecords; ++i) {
            const QString name = stagedName(i);
            const int saved = count(main, name, true), waiting = count(staged, name);
            (saved ? tally.whole : tally.absent)++;
            if (saved + waiting != 1)
                wrong << QStringLiteral("%1 saved %2, staged %3").arg(name).arg(saved).arg(waiting);
            if (mode == QLatin1String("overwrite") && i < 4 && count(main, name) != 1)
                wrong << QStringLiteral("%1 replaced badly").arg(name);
        }
    }
    if (mode == QLatin1String("save") || mode == QLatin1String("overwrite")) {
        // The pool holds the persons of the saved records, and only theirs.
        QHash<QString, QList<QByteArray>> pool;
        const data::TablePtr t = data::openTableFile(folder, data::file::cgwcrNew);
        const int pn = t->schema().indexOf(QStringLiteral("ITEM_180")), pk = t->schema().indexOf(u"ITEM_4");
        data::forEachLiveRow(*t,
                             [&](int r) { pool[db::gbk::decode(data::trimmedField(*t, r, pn))] << data::trimmedField(*t, r, pk); });
        for (int i = 0; i < kStagedRecords; ++i) {
            const bool saved = count(main, stagedName(i), true) > 0;
            for (int n = 0; n < kShape[1]; ++n) {
                const QString person = personName(stagedName(i), n);
                const QList<QByteArray> keys = pool.value(person);
                if (saved               ? keys.size() != 1
                    : person == kPooled ? keys != QList<QByteArray>{kPooledKey}
                                        : !keys.isEmpty())
                    wrong << QStringLiteral("%1 in the pool %2 times, its record %3")
                                 .arg(person)
                                 .arg(keys.size())
                                 .arg(saved ? QStringLiteral("saved") : QStringLiteral("not saved"));
            }
        }
    }
    if (mode == QLatin1String("redate") || mode == QLatin1String("pack")) {
        for (int i = 0; i < kStagedRecords; ++i) {
            if (count(staged, stagedName(i)) != 1)
                wrong << stagedName(i) + QStringLiteral(" lost from staging");
            ++tally.whole;
        }
    }
    return wrong;
}

// Runs the child; returns the steps it took and the writes it could have
// been cut in (zero when it was stopped).  `stopAt` stops it at a step,
// `cutAt` inside a write, `killAfterMicros` (>= 0) kills it after that long.
QPair<long, long> runChild(const QString &folder, const QString &mode, long stopAt, int killAfterMicros, long cutAt = 0)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (stopAt > 0)
        env.insert(QStringLiteral("SORVEL_KILL_AT_WRITE"), QString::number(stopAt));
    if (cutAt > 0)
        env.insert(QStringLiteral("SORVEL_CUT_AT_WRITE"), QString::number(cutAt));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KILL_CHILD), {folder, mode});
    if (!p.waitForStarted())
        return {-1, -1};
    if (killAfterMicros >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterMicros));
        ::kill(pid_t(p.processId()), SIGKILL);
    }
    p.waitForFinished(60000);
    const QList<QByteArray> counts = p.readAllStandardOutput().trimmed().split(' ');
    return {counts.value(0).toLong(), counts.value(1).toLong()};
}

} // namespace

TEST(RecordKill, EveryRecordWholeOrAbsentAfterAKill)
{
    const bool longRun = qEnvironmentVariableIntValue("SORVEL_KILL_LONG") > 0;
    const int randomPerMode = longRun ? 150 : 13;
    const int instantsPerMode = longRun ? 100000 : 10;
    const int cutsPerMode = longRun ? 100000 : 6;
    QTemporaryDir tmp;
    const QString base = tmp.filePath(QStringLiteral("base"));
    layOutBase(base);

    QRandomGenerator random(20261209);
    Tally tally;
    int trial = 0;
    for (const QString &mode : kModes) {
        // A whole run: how many steps it takes and how long.
        const QString whole = tmp.filePath(QStringLiteral("whole-") + mode);
        copyFolder(base, whole);
        QElapsedTimer clock;
        clock.start();
        const auto [steps, cuts] = runChild(whole, mode, 0, -1);
        const qint64 micros = clock.nsecsElapsed() / 1000;
        ASSERT_GT(steps, 0) << mode.toStdString();
        Tally ignored;
        EXPECT_EQ(check(whole, mode, ignored), QStringList()) << mode.toStdString();

        QList<long> instants;
        const long every = std::max<long>(1, steps / instantsPerMode);
        for (long s = 1; s <= steps; s += every)
            instants << s;
        if (!instants.contains(steps))
            instants << steps;
        for (long s : instants) {
            const QString folder = tmp.filePath(QStringLiteral("t%1").arg(++trial));
            copyFolder(base, folder);
            runChild(folder, mode, s, -1);
            ++tally.instants;
            const QStringList wrong = check(folder, mode, tally);
            EXPECT_EQ(wrong, QStringList()) << mode.toStdString() << " stopped at step " << s;
            QDir(folder).removeRecursively();
        }
        for (long c = 1; c <= cuts; c += std::max<long>(1, cuts / cutsPerMode)) {
            const QString folder = tmp.filePath(QStringLiteral("t%1").arg(++trial));
            copyFolder(base, folder);
            runChild(folder, mode, 0, -1, c);
            ++tally.cuts;
            const QStringList wrong = check(folder, mode, tally);
            EXPECT_EQ(wrong, QStringList()) << mode.toStdString() << " cut inside write " << c;
            QDir(folder).removeRecursively();
        }
        for (int i = 0; i < randomPerMode; ++i) {
            const QString folder = tmp.filePath(QStringLiteral("t%1").arg(++trial));
            copyFolder(base, folder);
            const int after = int(random.bounded(qint64(micros) * 12 / 10 + 1));
            runChild(folder, mode, 0, after);
            ++tally.trials;
            const QStringList wrong = check(folder, mode, tally);
            EXPECT_EQ(wrong, QStringList()) << mode.toStdString() << " killed after " << after << " us";
            QDir(folder).removeRecursively();
        }
        std::printf("%s: %ld steps, %ld writes a kill can cut, a whole run %lld us\n", qPrintable(mode), steps, cuts,
                    qint64(micros));
    }
    std::printf("random kills: %d, write instants: %d, cut writes: %d, records whole: %d, absent: %d, not whole: %d, "
                "orphans=%d\n",
                tally.trials, tally.instants, tally.cuts, tally.whole, tally.absent, tally.broken, tally.orphans);
    EXPECT_GE(tally.trials, 50);
    EXPECT_GE(tally.cuts, 12);
    EXPECT_EQ(tally.orphans, 0);
    EXPECT_EQ(tally.broken, 0);
}

namespace {

// ---------------------------------------------------------------------------
// Power cuts

// A file change as the disk keeps it: a change of a file's bytes, or of the
// names in the folder.  Files are numbered; a copy range is kept as the
// bytes it wrote.
struct Change {
    db::FileChange::Kind kind = db::FileChange::Sync;
    int file = -1;    // Create, Write, Truncate, Sync
    QString name, to; // Create, Rename, Remove
    qint64 offset = 0;
    QByteArray bytes;
    bool ofNames() const
    {
        return kind == db::FileChange::Create || kind == db::FileChange::Rename || kind == db::FileChange::Remove;
    }
    bool isSync() const { return kind == db::FileChange::Sync || kind == db::FileChange::SyncFolder; }
};

// The files of a data folder: their bytes by number, the names leading to them.
struct FolderState {
    QHash<QString, int> names;
    QHash<int, QByteArray> files;

    void apply(const Change &c)
    {
        switch (c.kind) {
        case db::FileChange::Create:
            names.insert(c.name, c.file);
            files.insert(c.file, QByteArray());
            break;
        case db::FileChange::Write:
        case db::FileChange::Copy: {
            QByteArray &f = files[c.file];
            if (f.size() < c.offset + c.bytes.size())
                f.resize(c.offset + c.bytes.size(), '\0');
            f.replace(c.offset, c.bytes.size(), c.bytes);
            break;
        }
        case db::FileChange::Truncate: files[c.file].resize(c.offset, '\0'); break;
        case db::FileChange::Rename:
            if (names.contains(c.name))
                names.insert(c.to, names.take(c.name));
            break;
        case db::FileChange::Remove: names.remove(c.name); break;
        case db::FileChange::Sync:
        case db::FileChange::SyncFolder: break;
        }
    }
    QByteArray digest() const
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        QStringList sorted = names.keys();
        sorted.sort();
        for (const QString &n : sorted) {
            h.addData(n.toUtf8());
            h.addData(files.value(names.value(n)));
            h.addData(QByteArrayView("\0", 1));
        }
        return h.result();
    }
    void writeTo(const QString &folder) const
    {
        QDir().mkpath(folder);
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            QFile f(folder + QLatin1Char('/') + it.key());
            if (f.open(QIODevice::WriteOnly))
                f.write(files.value(it.value()));
        }
    }
};

// Hears the engine's file changes in one folder while it lives.
class ChangeRecorder {
public:
    explicit ChangeRecorder(const QString &folder) : m_folder(QFileInfo(folder).canonicalFilePath())
    {
        for (const QString &name : QDir(folder).entryList(QDir::Files)) {
            QFile f(folder + QLatin1Char('/') + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            m_base.names.insert(name, m_next);
            m_base.files.insert(m_next++, f.readAll());
        }
        m_names = m_base.names;
        db::setFileChangeHook([this](const db::FileChange &c) { hear(c); });
    }
    ~ChangeRecorder() { db::setFileChangeHook({}); }
    ChangeRecorder(const ChangeRecorder &) = delete;
    ChangeRecorder &operator=(const ChangeRecorder &) = delete;

    const FolderState &base() const { return m_base; }
    const QList<Change> &changes() const { return m_changes; }

private:
    // The name inside the folder, empty for a file elsewhere.
    QString nameOf(const QString &path) const
    {
        const QFileInfo fi(path);
        const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
        return dir == m_folder ? fi.fileName() : QString();
    }
    int fileOf(int fd) const
    {
        const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        return m_names.value(nameOf(path), -1); // a file removed from the folder is no longer in it
    }
    void hear(const db::FileChange &c)
    {
        Change out;
        out.kind = c.kind;
        switch (c.kind) {
        case db::FileChange::Create:
            out.name = nameOf(c.path);
            if (out.name.isEmpty())
                return;
            out.file = m_next++;
            m_names.insert(out.name, out.file);
            break;
        case db::FileChange::Write:
        case db::FileChange::Truncate:
        case db::FileChange::Sync:
            out.file = fileOf(c.fd);
            out.offset = c.offset;
            out.bytes = c.bytes.toByteArray();
            break;
        case db::FileChange::Copy:
            out.file = fileOf(c.fd);
            out.offset = c.offset;
            out.bytes.resize(c.size);
            if (!db::readAllFd(c.fromFd, c.fromOffset, out.bytes.data(), c.size))
                ADD_FAILURE() << "a copy from bytes that are not there";
            break;
        case db::FileChange::Rename:
            out.name = nameOf(c.path);
            out.to = nameOf(c.to);
            if (out.name.isEmpty() || out.to.isEmpty() || !m_names.contains(out.name))
                return;
            m_names.insert(out.to, m_names.take(out.name));
            break;
        case db::FileChange::Remove:
            out.name = nameOf(c.path);
            if (!m_names.contains(out.name))
                return; // removing nothing changes nothing
            m_names.remove(out.name);
            break;
        case db::FileChange::SyncFolder:
            if (QFileInfo(c.path).canonicalFilePath() != m_folder)
                return;
            break;
        }
        if (!out.ofNames() && c.kind != db::FileChange::SyncFolder && out.file < 0)
            return;
        m_changes << out;
    }

    QString m_folder;
    FolderState m_base;
    QHash<QString, int> m_names;
    QList<Change> m_changes;
    int m_next = 0;
};

// The states a power cut can leave after the changes: at each instant,
// everything made so far (what was synced is there, the rest as an ordered
// prefix); and, where a sync was about to make them last, every one of the
// changes not yet made to last dropped in turn.
QList<FolderState> powerCutStates(const FolderState &base, const QList<Change> &changes)
{
    const qsizetype n = changes.size();
    // The change that makes each one last: a sync of its file, or of the
    // folder for a change of names.
    QList<qsizetype> lastsFrom(n, n);
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n && !changes[i].isSync(); ++j) {
            const Change &s = changes[j];
            if (changes[i].ofNames() ? s.kind == db::FileChange::SyncFolder
                                     : s.kind == db::FileChange::Sync && s.file == changes[i].file) {
                lastsFrom[i] = j;
                break;
            }
        }
    }
    QList<FolderState> out;
    QSet<QByteArray> seen;
    auto keep = [&](const FolderState &state) {
        if (!seen.contains(state.digest())) {
            seen.insert(state.digest());
            out << state;
        }
    };
    FolderState prefix = base;
    for (qsizetype k = 0; k <= n; ++k) {
        keep(prefix);
        if (k == n || changes[k].isSync()) {
            for (qsizetype drop = 0; drop < k; ++drop) {
                if (changes[drop].isSync() || lastsFrom[drop] < k)
                    continue;
                FolderState state = base;
                for (qsizetype i = 0; i < k; ++i)
                    if (i != drop)
                        state.apply(changes[i]);
                keep(state);
            }
        }
        if (k < n)
            prefix.apply(changes[k]);
    }
    return out;
}

class NoArchiver : public exchange::Archiver {
public:
    void pack(const QString &, const QStringList &, const QString &) override {}
    QStringList list(const QString &) override { return {}; }
    QStringList extract(const QString &, const QString &) override { return {}; }
};

// Runs one operation of the record store, or a start that packs, on `folder`.
void runOperation(const QString &folder, const QString &mode)
{
    if (mode == QLatin1String("pack")) {
        DM = new TDM(folder);
        delete DM;
        DM = nullptr;
        return;
    }
    NoArchiver archiver;
    exchange::Prompt prompt;
    prompt.ask = [](const QString &, const QString &, exchange::Tone, int buttons) {
        return (buttons & exchange::kYes) ? int(exchange::kYes) : int(exchange::kOk);
    };
    exchange::Importer importer(folder, archiver, prompt);
    if (mode == QLatin1String("overwrite")) {
        importer.saveOverwriting();
    } else if (mode == QLatin1String("redate")) {
        for (int row : importer.stagedRows())
            importer.redate(row, QStringLiteral("2015"));
    } else {
        const data::RecordTables tables(folder, data::Store::Main);
        for (int i = 0; i < kMainRecords; i += 2)
            data::deleteRecord(tables, {QString::number(2009000001 + i), QStringLiteral(".")});
    }
}

} // namespace

TEST(PowerLoss, EveryStateAPowerCutLeavesStartsWithEveryRecordWholeOrAbsent)
{
    // The states are rebuilt from the syncs the program asks for, not from
    // what the disk does: nothing here needs to reach the disk.
    db::TableFile::setSyncEnabled(false);
    QTemporaryDir tmp;
    const QString base = tmp.filePath(QStringLiteral("base"));
    layOutBase(base);
    // For the start-up pack: two more records, deleted.
    const QString packBase = tmp.filePath(QStringLiteral("pack-base"));
    copyFolder(base, packBase);
    for (int i = 0; i < 2; ++i) {
        const QByteArray key = QByteArray::number(2009000051 + i);
        addRecord(packBase, data::Store::Main, key, QStringLiteral("删去的成果%1").arg(i));
        data::deleteRecord(data::RecordTables(packBase, data::Store::Main),
                           {QString::fromLatin1(key), QStringLiteral(".")});
    }

    QElapsedTimer clock;
    clock.start();
    Tally tally;
    int states = 0, refused = 0, trial = 0;
    for (const QString &mode :
         {QStringLiteral("overwrite"), QStringLiteral("delete"), QStringLiteral("redate"), QStringLiteral("pack")}) {
        const QString folder = tmp.filePath(QStringLiteral("run-") + mode);
        copyFolder(mode == QLatin1String("pack") ? packBase : base, folder);
        QList<FolderState> cuts;
        qsizetype changes = 0;
        {
            const ChangeRecorder recorder(folder);
            runOperation(folder, mode);
            changes = recorder.changes().size();
            cuts = powerCutStates(recorder.base(), recorder.changes());
        }
        ASSERT_GT(changes, 10) << mode.toStdString();
        int wrongStates = 0;
        for (const FolderState &cut : std::as_const(cuts)) {
            const QString at = tmp.filePath(QStringLiteral("p%1").arg(++trial));
            cut.writeTo(at);
            QStringList wrong;
            try {
                wrong = check(at, mode, tally);
            } catch (const std::exception &e) {
                ++refused;
                wrong << QStringLiteral("the start refused: ") + base::errorText(e);
            }
            if (!wrong.isEmpty() && ++wrongStates <= 5)
                ADD_FAILURE() << mode.toStdString() << " state " << trial << ": " << wrong.join(u"; ").toStdString();
            QDir(at).removeRecursively();
        }
        EXPECT_EQ(wrongStates, 0) << mode.toStdString();
        states += int(cuts.size());
        std::printf("%s: %lld file changes, %lld states\n", qPrintable(mode), qint64(changes), qint64(cuts.size()));
    }
    std::printf("power-cut states: %d in %lld ms, records whole: %d, absent: %d, not whole: %d, orphans: %d, "
                "starts refused: %d\n",
                states, clock.elapsed(), tally.whole, tally.absent, tally.broken, tally.orphans, refused);
    EXPECT_GE(states, 200);
    db::TableFile::setSyncEnabled(true);
}
