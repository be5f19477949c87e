// Runs one record operation on a data folder, for the kill test:
//
//   record_kill_child FOLDER save|overwrite|redate|delete
//
// SORVEL_KILL_AT_WRITE=N ends the process at once (as a kill would) at the
// N-th row write or journal step of the record store.  SORVEL_CUT_AT_WRITE=N
// ends it inside the N-th file write that a kill or a file-size limit can
// cut: the write is done up to the last page boundary inside it (where a
// kill stops a write), or, for a write that extends the file within one
// page, half way into the new part (where a file-size limit stops it).  At
// the end the number of steps and of such writes are printed.

#include "data/dm.h"
#include "data/records.h"
#include "data/rows.h"
#include "db/fileio.h"
#include "exchange/archiver.h"
#include "exchange/importer.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long stepsTaken = 0;
long stopAt = 0;
long cutsSeen = 0;
long cutAt = 0;

void step()
{
    ++stepsTaken;
    if (stopAt > 0 && stepsTaken >= stopAt)
        ::_exit(9);
}

// How much of a write a kill or a file-size limit would let through; 0 when
// neither can cut it.
qint64 cutLength(const db::FileChange &c)
{
    const qint64 size = c.bytes.size(), end = c.offset + size;
    const qint64 page = (end - 1) / 4096 * 4096;
    if (page > c.offset)
        return page - c.offset;
    struct stat st {};
    if (size < 2 || ::fstat(c.fd, &st) != 0 || end <= st.st_size)
        return 0;
    const qint64 from = qMax<qint64>(st.st_size, c.offset);
    return from - c.offset + qMax<qint64>(1, (end - from) / 2);
}

void cutWrites(const db::FileChange &c)
{
    if (c.kind != db::FileChange::Write)
        return;
    const qint64 keep = cutLength(c);
    if (keep <= 0 || keep >= c.bytes.size())
        return;
    if (++cutsSeen == cutAt) {
        const bool written = ::pwrite(c.fd, c.bytes.data(), size_t(keep), c.offset) == keep;
        ::_exit(written ? 9 : 10);
    }
}

class NoArchiver : public exchange::Archiver {
public:
    void pack(const QString &, const QStringList &, const QString &) override {}
    QStringList list(const QString &) override { return {}; }
    QStringList extract(const QString &, const QString &) override { return {}; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_kill_child FOLDER save|overwrite|redate|delete\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[2];
    if (const char *at = std::getenv("SORVEL_KILL_AT_WRITE"))
        stopAt = std::atol(at);
    if (const char *at = std::getenv("SORVEL_CUT_AT_WRITE"))
        cutAt = std::atol(at);
    data::recordWriteHook = step;
    db::setFileChangeHook(cutWrites);

    NoArchiver archiver;
    exchange::Prompt prompt;
    prompt.ask = [](const QString &, const QString &, exchange::Tone, int buttons) {
        return (buttons & exchange::kYes) ? int(exchange::kYes) : int(exchange::kOk);
    };
    exchange::Importer importer(folder, archiver, prompt);
    if (mode == "save") {
        importer.save();
    } else if (mode == "overwrite") {
        importer.saveOverwriting();
    } else if (mode == "redate") {
        for (int row : importer.stagedRows())
            importer.redate(row, QStringLiteral("2015"));
    } else if (mode == "delete") {
        // Every second record of the record table.
        DataPath = folder;
        const data::TablePtr t = data::openTableFile(folder, data::recordFile(data::Store::Main));
        const int key = t->schema().indexOf(QStringLiteral("ITEM_4"));
        QStringList keys;
        for (int r = 0; r < t->rowCount(); r += 2)
            keys << QString::fromLatin1(data::trimmedField(*t, r, key));
        for (const QString &k : keys)
            data::deleteRecord(data::Store::Main, {k, QStringLiteral(".")});
    } else {
        return 2;
    }
    std::printf("%ld %ld\n", stepsTaken, cutsSeen);
    return 0;
}
