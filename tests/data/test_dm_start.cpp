// The data module's start over damaged and unwritable data folders: a damaged
// table stops it before anything is packed, the readable rows are kept only
// through a copy and a repair, and a pack that fails is noted, not fatal.
#include "data/dm.h"
#include "data/records.h"
#include "data/schema.h"
#include "data/tablerepair.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/error.h"
#include "db/gbk.h"
#include "db/tablefile.h"
#include "seed_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder whose data subfolder is seeded from the source tree.
// Tests assign the global DM themselves.
class DataModuleStart : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // The data folder sits one level inside tmp, so inReadOnlyFolder can change the permissions of
    // both levels separately.
    QString data = tmp.path() + QStringLiteral("/data");

    void SetUp() override { seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data); }
    void TearDown() override
    {
        // DM is deleted and nulled after each test, so a test whose TDM constructor threw, leaving
        // DM null, is also cleaned up.
        delete DM;
        DM = nullptr;
    }
    // Table files carry mixed-case names (kjcg.DBF, gxjs.dbf), so paths go through
    // db::resolveFileName rather than being joined by hand.
    QString file(const QString &name) const { return db::resolveFileName(data, name); }
    // A file that cannot be opened reads as an empty array, which compares unequal to any real
    // table bytes.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &b)
    {
        QFile f(path);
        // ASSERT inside this void helper returns only from the helper, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    }
    // Rows with memos, the last `deleted` of them deleted.
    void addRows(const QString &table, const QString &nameField, int n, int deleted, const QString &memoField = {})
    {
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(table);
        t.open();
        for (int i = 0; i < n; ++i) {
            t.append();
            // Keys are "2009" and the row number padded to six digits: the first row gets
            // "2009000001".
            t.fieldByName(QStringLiteral("ITEM_4"))
                .setAsString(QStringLiteral("2009%1").arg(i + 1, 6, 10, QLatin1Char('0')));
            // The "." region code is the one the parameterised cgwcr query at the end binds for
            // item_dqdm.
            t.fieldByName(QStringLiteral("ITEM_DQDM")).setAsString(QStringLiteral("."));
            t.fieldByName(nameField).setAsString(QStringLiteral("第%1项").arg(i + 1));
            if (!memoField.isEmpty())
                t.fieldByName(memoField).setAsString(QStringLiteral("成果简介第%1条。").arg(i + 1).repeated(20));
            t.post();
        }
        // The last rows are deleted one at a time, so with n = 4 and deleted = 1 the fourth row is
        // the deleted one and three stay live.
        for (int i = 0; i < deleted; ++i) {
            t.last();
            t.deleteRecord();
        }
    }
    int rowsIn(const QString &table)
    {
        // Counts the physical rows of the file, deleted ones too until a pack removes them: 3 rows
        // with 1 deleted read 3 unpacked, and 5 with 2 deleted read 3 once packed.
        return db::TableFile::open(db::resolveTablePath(data, table), false)->rowCount();
    }
    // Runs `start` with the data folder read-only (its files stay writable)
    // in a child process that has given root up (root writes anywhere);
    // returns what it reported, or "stopped: " and the error that ended it.
    QByteArray inReadOnlyFolder(const std::function<QByteArray()> &start)
    {
        // The folder's mode is saved here and restored after the child ends, so tmp can still be
        // removed afterwards.
        const auto folderMode = QFile::permissions(data);
        // tmp gains read and search permission for others, so the child, running as another user,
        // can reach the data folder.
        QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ExeOther | QFile::ReadOther);
        // Every file is made writable by others. Only the folder itself, which loses write
        // permission next, blocks creating or removing files.
        for (const QString &f : QDir(data).entryList(QDir::Files))
            QFile::setPermissions(data + u'/' + f,
                                  QFile::permissions(data + u'/' + f) | QFile::WriteOther | QFile::ReadOther);
        QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                        | QFile::ReadOther | QFile::ExeOther);
        // The pipe carries the child's report back to the parent.
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(out[0]);
            QByteArray report;
            // A child running as root gives up to uid and gid 65534. If setuid or setgid fails it
            // exits with 2, which fails the status check below.
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            try {
                // An EngineError thrown by start becomes a "stopped: " report instead of ending
                // the child abnormally.
                report = start();
            } catch (const db::EngineError &e) {
                report = "stopped: " + e.message().toUtf8();
            }
            // _exit skips atexit handlers and static destructors in the forked copy of the test
            // process. Exit code 3 marks a short write.
            const bool written = ::write(out[1], report.constData(), size_t(report.size())) == report.size();
            ::_exit(written ? 0 : 3);
        }
        ::close(out[1]);
        QByteArray report;
        char buf[4096];
        // Reading goes on until end of file; the parent closed its write end first, so EOF comes
        // when the child exits.
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            report.append(buf, n);
        ::close(out[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        // Permissions are restored before the exit check, so a failed check still leaves the
        // folder removable.
        QFile::setPermissions(data, folderMode);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return report;
    }
};

TEST_F(DataModuleStart, DamagedTableStopsTheStartBeforeAnyTableIsPackedAndARepairKeepsItsReadableRows)
{
    // Four result rows with memos, one deleted, give kjcg something to pack.
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 4, 1, QStringLiteral("ITEM_13"));
    addRows(QStringLiteral("cgwcr"), QStringLiteral("ITEM_180"), 400, 0);
    // 300 of the 400 person rows cut away: the header still counts 400.
    const QByteArray whole = bytes(file(QStringLiteral("cgwcr.DBF")));
    // The dBase header keeps its length in bytes 8–9 and the record length in bytes 10–11,
    // little-endian.
    const int headerLength = uchar(whole[8]) | uchar(whole[9]) << 8, recLen = uchar(whole[10]) | uchar(whole[11]) << 8;
    // Keeping the header plus 100 records leaves a file whose header still counts 400 rows, which
    // is the fault the start must report.
    const QByteArray cut = whole.left(headerLength + 100 * recLen);
    write(file(QStringLiteral("cgwcr.DBF")), cut);
    const QByteArray kjcgBefore = bytes(file(QStringLiteral("kjcg.DBF")));

    try {
        DM = new TDM(data);
        FAIL() << "a damaged table must stop the start";
    } catch (const db::TableDamagedError &e) {
        EXPECT_EQ(e.table(), QStringLiteral("cgwcr.DBF"));
        EXPECT_TRUE(e.fault().contains(QStringLiteral("400"))) << qPrintable(e.fault());
    }
    // Both byte comparisons show the start stopped before any write: the damaged table is
    // untouched and kjcg, which has a deleted row, is still unpacked.
    EXPECT_EQ(bytes(file(QStringLiteral("cgwcr.DBF"))), cut) << "the damaged table is left as it was";
    EXPECT_EQ(bytes(file(QStringLiteral("kjcg.DBF"))), kjcgBefore) << "nothing is packed";

    // The repair first copies the folder aside; the copy holds the cut cgwcr file and the unpacked
    // kjcg.
    const TableRepairResult r = keepReadableRows(data, QStringLiteral("cgwcr.DBF"));
    EXPECT_FALSE(r.mended.isEmpty());
    EXPECT_EQ(bytes(db::resolveFileName(r.backupFolder, QStringLiteral("cgwcr.DBF"))), cut)
        << "the copy holds the damaged file";
    EXPECT_EQ(bytes(db::resolveFileName(r.backupFolder, QStringLiteral("kjcg.DBF"))), kjcgBefore);
    DM = new TDM(data);
    // After the repair the start succeeds with the 100 readable person rows, and kjcg is packed to
    // its 3 live rows.
    EXPECT_EQ(DM->TblCgwcr.recordCount(), 100);
    EXPECT_EQ(DM->Tblkjcg.recordCount(), 3);
    EXPECT_TRUE(DM->PackFailures.isEmpty()) << qPrintable(DM->PackFailures.join('\n'));
    QDir(r.backupFolder).removeRecursively();
}

TEST_F(DataModuleStart, RepairCopiesLinksAsLinksAndRefusesATableThatIsALink)
{
    addRows(QStringLiteral("cgwcr"), QStringLiteral("ITEM_180"), 3, 1);
    QTemporaryDir elsewhere;
    write(elsewhere.filePath(QStringLiteral("notes.txt")), "outside");
    // A link round a loop and a link out of the folder.
    ASSERT_EQ(::symlink("..", QFile::encodeName(data + QStringLiteral("/loop")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.filePath(QStringLiteral("notes.txt"))).constData(),
                        QFile::encodeName(data + QStringLiteral("/notes.txt")).constData()),
              0);
    const TableRepairResult r = keepReadableRows(data, QStringLiteral("cgwcr.DBF"));
    const QFileInfo loop(r.backupFolder + QStringLiteral("/loop")),
        notes(r.backupFolder + QStringLiteral("/notes.txt"));
    EXPECT_TRUE(loop.isSymLink());
    // The copied link keeps its relative target "..", which resolves from the backup folder to
    // that folder's parent.
    EXPECT_EQ(QFile::encodeName(QFile::symLinkTarget(loop.filePath())),
              QFile::encodeName(QFileInfo(r.backupFolder).absolutePath()));
    EXPECT_TRUE(notes.isSymLink());
    EXPECT_EQ(bytes(notes.filePath()), QByteArray("outside"));
    // The repair keeps all 3 rows of the file, the deleted one included.
    EXPECT_EQ(rowsIn(QStringLiteral("cgwcr")), 3) << "the repaired table is whole";
    QDir(r.backupFolder).removeRecursively();

    // The table itself behind a link: refused before anything is copied.
    const QString table = file(QStringLiteral("cgwcr.DBF"));
    // The table is moved out and replaced by a link to it.
    ASSERT_TRUE(QFile::rename(table, elsewhere.filePath(QStringLiteral("cgwcr.DBF"))));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("cgwcr.DBF")), table));
    // The folders of tmp are listed before the call so the check below can show that no backup
    // folder was created.
    const QStringList before = QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    try {
        keepReadableRows(data, QStringLiteral("cgwcr.DBF"));
        ADD_FAILURE() << "a linked table must be refused";
    } catch (const db::EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("符号链接"))) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral("cgwcr.DBF"))) << qPrintable(e.message());
    }
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before) << "no backup was made";
}

TEST_F(DataModuleStart, GarbageMemoFileStopsTheStartAndIsNotRewritten)
{
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 6, 2, QStringLiteral("ITEM_13"));
    const QString memo = file(QStringLiteral("kjcg.dbt"));
    // The garbage has the memo file's own size, so only the contents differ.
    QByteArray garbage(int(QFileInfo(memo).size()), '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 131 + 7) % 256);
    write(memo, garbage);
    const QByteArray table = bytes(file(QStringLiteral("kjcg.DBF")));
    try {
        DM = new TDM(data);
        FAIL() << "a garbage memo file must stop the start";
    } catch (const db::TableDamagedError &e) {
        // The table name is compared in lower case because the error may carry either spelling of
        // it.
        EXPECT_EQ(e.table().toLower(), QStringLiteral("kjcg.dbf"));
        EXPECT_TRUE(e.fault().contains(QStringLiteral("kjcg.dbt"), Qt::CaseInsensitive)) << qPrintable(e.fault());
    }
    // The memo file is not rewritten and kjcg.DBF is not packed.
    EXPECT_EQ(bytes(memo), garbage);
    EXPECT_EQ(bytes(file(QStringLiteral("kjcg.DBF"))), table) << "nothing was packed";
}

TEST_F(DataModuleStart, AnyFaultOfALaterTableStopsTheStartBeforeAnythingIsPacked)
{
    // kjcg has two deleted rows, so any pack would change its bytes. Those bytes prove each fault
    // below was found before a pack.
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 5, 2, QStringLiteral("ITEM_13"));
    const QString kjcg = file(QStringLiteral("kjcg.DBF"));
    const QByteArray before = bytes(kjcg), memoBefore = bytes(file(QStringLiteral("kjcg.dbt")));
    // A table of another layout, made beside the folder and put in place.
    auto relaidOut = [&](const QString &name, const std::function<void(QVector<db::FieldDef> &)> &change) {
        const data::TableSchema &schema = data::schemaFor(name);
        QVector<db::FieldDef> fields = schema.fields;
        change(fields);
        const QString target = file(name);
        QFile::remove(target);
        QFile::remove(db::resolveFileName(data, schema.tableName() + QStringLiteral(".dbt")));
        db::TableFile::createFile(target, fields);
    };
    struct Case {
        const char *name;
        std::function<void()> make;
        QStringList said;
    };
    // Each case breaks one table other than kjcg and lists the words the start's message must
    // contain.
    const Case cases[] = {
        {"zero bytes", [&] { write(file(QStringLiteral("gxjs.dbf")), QByteArray()); }, {QStringLiteral("gxjs.dbf")}},
        {"a folder",
         [&] {
             const QString f = file(QStringLiteral("zdxx1.dbf"));
             QFile::remove(f);
             ASSERT_TRUE(QDir().mkpath(f));
         },
         {QStringLiteral("zdxx1.dbf")}},
        {"missing", [&] { QFile::remove(file(QStringLiteral("province.dbf"))); }, {QStringLiteral("province")}},
        {"field missing",
         [&] { relaidOut(QStringLiteral("cgwcdw.DBF"), [](QVector<db::FieldDef> &f) { f.removeLast(); }); },
         {QStringLiteral("cgwcdw.DBF"), QStringLiteral("缺少字段")}},
        {"field of another type",
         [&] {
             relaidOut(QStringLiteral("unit.dbf"), [](QVector<db::FieldDef> &f) {
                 // The second field becomes a date of width 8, and the message must name that
                 // field.
                 f[1].type = 'D';
                 f[1].width = 8;
             });
         },
         {QStringLiteral("unit.dbf"), data::schemaFor(QStringLiteral("unit.dbf")).fields[1].name}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        try {
            DM = new TDM(data);
            ADD_FAILURE() << "the start must stop";
        } catch (const db::TableDamagedError &e) {
            ADD_FAILURE() << qPrintable(e.message());
        } catch (const db::EngineError &e) {
            for (const QString &said : c.said)
                EXPECT_TRUE(e.message().contains(said, Qt::CaseInsensitive)) << qPrintable(e.message());
        }
        // DM is cleared even when the start threw, so the next case starts with no data module.
        delete DM;
        DM = nullptr;
        EXPECT_EQ(bytes(kjcg), before) << "kjcg is not packed";
        EXPECT_EQ(bytes(file(QStringLiteral("kjcg.dbt"))), memoBefore);
        // The folder is seeded again for each case so faults do not add up. The ASSERT shows
        // addRows rebuilds kjcg byte for byte, which keeps before valid for the next case.
        QDir(data).removeRecursively();
        seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
        addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 5, 2, QStringLiteral("ITEM_13"));
        ASSERT_EQ(bytes(kjcg), before);
    }
}

TEST_F(DataModuleStart, GarbageMemoBlocksBehindASoundHeaderStopTheStartAndARepairDropsWhatIsNotText)
{
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 6, 2, QStringLiteral("ITEM_13"));
    const QString memo = file(QStringLiteral("kjcg.dbt"));
    QByteArray damaged = bytes(memo);
    // Everything after the first 512 bytes, the memo file's header block, becomes 0xFF.
    damaged.replace(512, damaged.size() - 512, QByteArray(damaged.size() - 512, '\xFF'));
    const QByteArray readable = QStringLiteral("可读的开头").toUtf8();
    QByteArray readableGbk;
    // A GBK-encoded readable head is placed at the start of the first memo block, so only what
    // follows it is garbage.
    ASSERT_TRUE(db::gbk::encode(QString::fromUtf8(readable), readableGbk));
    damaged.replace(512, readableGbk.size(), readableGbk);
    write(memo, damaged);
    const QByteArray table = bytes(file(QStringLiteral("kjcg.DBF")));
    try {
        DM = new TDM(data);
        FAIL() << "garbage memo blocks must stop the start";
    } catch (const db::TableDamagedError &e) {
        EXPECT_EQ(e.table().toLower(), QStringLiteral("kjcg.dbf"));
        EXPECT_TRUE(e.fault().contains(QStringLiteral("ITEM_13"))) << qPrintable(e.fault());
        EXPECT_TRUE(e.fault().contains(QStringLiteral("不是文字"))) << qPrintable(e.fault());
    }
    EXPECT_EQ(bytes(memo), damaged) << "nothing was packed";
    EXPECT_EQ(bytes(file(QStringLiteral("kjcg.DBF"))), table);

    // A readable head followed by garbage is no text of the user's either:
    // the whole memo goes, and the message counts what went (the memos of
    // the deleted rows, which the repair keeps, too).
    const TableRepairResult r = keepReadableRows(data, QStringLiteral("kjcg.DBF"));
    // The repair reports at least four lines; the first names row 1's ITEM_13 and the last counts
    // all 6 memos, the two of deleted rows included.
    ASSERT_GE(r.mended.size(), 4) << qPrintable(r.mended.join(u'\n'));
    EXPECT_TRUE(r.mended[0].startsWith(QStringLiteral("第 1 条记录：备注字段 ITEM_13"))) << qPrintable(r.mended[0]);
    EXPECT_TRUE(r.mended.last().startsWith(QStringLiteral("6 条备注不是文字"))) << qPrintable(r.mended.last());
    EXPECT_EQ(bytes(db::resolveFileName(r.backupFolder, QStringLiteral("kjcg.dbt"))), damaged);
    DM = new TDM(data);
    QStringList memos;
    for (DM->Tblkjcg.first(); !DM->Tblkjcg.eof(); DM->Tblkjcg.next())
        memos << DM->Tblkjcg.fieldByName(QStringLiteral("ITEM_13")).asString();
    // The four live rows reopen with every memo empty.
    EXPECT_EQ(memos, QStringList({QString(), QString(), QString(), QString()}));
    QDir(r.backupFolder).removeRecursively();
}

TEST_F(DataModuleStart, PackThatCannotWriteIsNotedAndTheStartGoesOn)
{
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 5, 2, QStringLiteral("ITEM_13"));
    addRows(QStringLiteral("cgwcr"), QStringLiteral("ITEM_180"), 5, 2);
    const QString kjcg = file(QStringLiteral("kjcg.DBF"));
    const QByteArray before = bytes(kjcg), memoBefore = bytes(file(QStringLiteral("kjcg.dbt")));

    // Each way a pack of kjcg is blocked (the tests run as root, so a folder
    // without write permission would not stop them): something the pack
    // cannot replace where its packed copy goes; another program holding
    // the table; writes that fail as on a full disk (a file size limit).
    struct Case {
        const char *name;
        const char *reason;
        std::function<void()> block, unblock;
    };
    // held and oldLimit are filled by a case's block and read by its unblock, so they live outside
    // the cases.
    int held = -1;
    struct rlimit oldLimit {};
    const Case cases[] = {
        {"obstacle", "无法整理数据表", [&] { ASSERT_TRUE(QDir().mkpath(kjcg + QStringLiteral(".pack-new/inside"))); },
         [&] { QDir(kjcg + QStringLiteral(".pack-new")).removeRecursively(); }},
        {"held by another program", "正被其他程序使用",
         [&] {
             held = ::open(QFile::encodeName(kjcg).constData(), O_RDONLY | O_CLOEXEC);
             ASSERT_GE(held, 0);
             // A shared, non-blocking flock stands in for another program holding the table open.
             ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
         },
         [&] { ::close(held); }},
        {"full disk", "File too large",
         [&] {
             ::signal(SIGXFSZ, SIG_IGN);
             ::getrlimit(RLIMIT_FSIZE, &oldLimit);
             struct rlimit small = oldLimit;
             small.rlim_cur = 8192;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &oldLimit);
             ::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    // The cases are not reseeded: kjcg stays unpacked after each one, so the next case meets it
    // with its two deleted rows still in place.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.block();
        DM = new TDM(data);
        // The block is lifted right after the start, so the checks and deleting DM run without it.
        c.unblock();
        // Exactly one failure, for kjcg. The list is still open and cgwcr is packed to its 3 live
        // rows.
        ASSERT_EQ(DM->PackFailures.size(), 1) << qPrintable(DM->PackFailures.join('\n'));
        EXPECT_TRUE(DM->PackFailures[0].startsWith(QStringLiteral("kjcg.DBF: "))) << qPrintable(DM->PackFailures[0]);
        EXPECT_TRUE(DM->PackFailures[0].contains(QString::fromUtf8(c.reason))) << qPrintable(DM->PackFailures[0]);
        EXPECT_TRUE(DM->Qrykjcg.isActive());
        EXPECT_EQ(DM->Tblkjcg.recordCount(), 3);
        EXPECT_EQ(DM->TblCgwcr.recordCount(), 3);
        delete DM;
        DM = nullptr;
        EXPECT_EQ(bytes(kjcg), before) << "the unpacked table is whole";
        EXPECT_EQ(bytes(file(QStringLiteral("kjcg.dbt"))), memoBefore);
        EXPECT_EQ(rowsIn(QStringLiteral("cgwcr")), 3) << "the other tables are packed";
        // Neither a file nor a folder matching "*.pack-*" remains, including the obstacle, which
        // the unblock removed.
        EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.pack-*")}, QDir::Files | QDir::Dirs), QStringList())
            << "no leftovers";
    }
}

TEST_F(DataModuleStart, PackInAFolderThatCannotBeWrittenIsNotedAndTheStartGoesOn)
{
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 5, 2, QStringLiteral("ITEM_13"));
    const QString kjcg = file(QStringLiteral("kjcg.DBF"));
    const QByteArray before = bytes(kjcg);
    const QByteArray report = inReadOnlyFolder([&] {
        DM = new TDM(data);
        // The report is the failures joined by newlines and then the live row count, so one
        // failure gives exactly two lines.
        return DM->PackFailures.join(u'\n').toUtf8() + "\n" + QByteArray::number(DM->Tblkjcg.recordCount());
    });
    const QStringList lines = QString::fromUtf8(report).split(u'\n');
    ASSERT_EQ(lines.size(), 2) << report.constData();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("kjcg.DBF: "))) << report.constData();
    // In the read-only folder the pack cannot create its new file next to kjcg.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Permission denied"))) << report.constData();
    EXPECT_EQ(lines[1], QStringLiteral("3")) << "the start went on with the live rows";
    EXPECT_EQ(bytes(kjcg), before) << "the unpacked table is whole";
}

TEST_F(DataModuleStart, AJournalInAFolderThatCannotBeWrittenIsPutBackAndSaidOnce)
{
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 2, 0);
    // A re-dating killed after its write: the journal and the changed row.
    const QString journalPath = data::recordJournalPath(data);
    QByteArray journal;
    {
        // The scope closes the record tables before any start opens them.
        const data::RecordTables tables(data, data::Store::Main);
        data::RecordJournal j(data);
        j.rewrites(tables.record(), 0);
        j.begin();
        QFile f(journalPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        journal = f.readAll();
        j.finish();
        // Row 0 is copied, its ITEM_3 set to the new text, then written and synced, so the table
        // holds the change the journal can undo.
        QByteArray row(tables.record().row(0), tables.record().schema().recordLength);
        data::RowText(tables.record(), row).set(QStringLiteral("ITEM_3"), QStringLiteral("改后"));
        tables.record().writeRow(0, row, {});
        tables.record().sync();
    }
    write(journalPath, journal);
    // With the folder read-only the start can write the table file but cannot remove the journal.
    const QByteArray report = inReadOnlyFolder([&] {
        auto firstName = [] {
            DM->Tblkjcg.first();
            return DM->Tblkjcg.fieldByName(QStringLiteral("ITEM_3")).asString().toUtf8();
        };
        // The first start puts the row back and says so; then the user saves
        // a change, and the next start must keep it.
        DM = new TDM(data);
        QByteArray said = DM->StartNotes.join(u'|').toUtf8() + "\n" + firstName() + "\n";
        DM->Tblkjcg.edit();
        DM->Tblkjcg.fieldByName(QStringLiteral("ITEM_3")).setAsString(QStringLiteral("后来的修改"));
        DM->Tblkjcg.post();
        // The flush puts the later save in the file before the restart.
        DM->Tblkjcg.flush();
        delete DM;
        DM = new TDM(data);
        return said + DM->StartNotes.join(u'|').toUtf8() + "\n" + firstName();
    });
    const QStringList lines = QString::fromUtf8(report).split(u'\n');
    ASSERT_EQ(lines.size(), 4) << report.constData();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("已经恢复原样"))) << report.constData();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("写入权限"))) << "says what to do: " << report.constData();
    // The first start put the row back to its name from addRows and said so, including what to do
    // about write permission.
    EXPECT_EQ(lines[1], QStringLiteral("第1项")) << "the row is put back";
    // The second start gives no note and leaves the later save in place, so the journal is not
    // applied twice.
    EXPECT_EQ(lines[2], QString()) << "said once: " << report.constData();
    EXPECT_EQ(lines[3], QStringLiteral("后来的修改")) << "the journal is not applied again over a later save";
}

TEST_F(DataModuleStart, AMemoFileBesideATableThatIsALinkIsNamedWithTheLink)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("kjcg.DBF"));
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("kjcg.DBF")), target));
    // Only the table is linked; its memo file stays in the data folder, away from the link's
    // target.
    ASSERT_TRUE(QFile::link(target, data + QStringLiteral("/kjcg.DBF")));
    try {
        DM = new TDM(data);
        FAIL() << "the table's memo file is not beside it";
    } catch (const db::EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("符号链接"))) << qPrintable(e.message());
        // The message names the link's target in native separators and the memo file it expected
        // beside it.
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(target))) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral("kjcg.dbt"))) << qPrintable(e.message());
    }
}

} // namespace

namespace {

// The lists of a record read nothing at the start; opened for a record they
// hold its rows, find its rows by key as the indexes are kept, and write back.
TEST_F(DataModuleStart, RecordListsAreReadForTheRecordShown)
{
    // Three result rows and five person rows: the second call starts numbering at 1 again.
    addRows(QStringLiteral("kjcg"), QStringLiteral("ITEM_3"), 3, 0);
    addRows(QStringLiteral("cgwcr"), QStringLiteral("ITEM_180"), 3, 0);
    addRows(QStringLiteral("cgwcr"), QStringLiteral("ITEM_180"), 2, 0); // two more for 2009000001 and 2009000002
    DM = new TDM(data);
    // None of the record lists is open after the start, and none has cached changes.
    for (db::Query *q : {&DM->QryCgwcr, &DM->QryJdwyhmd, &DM->QryCgwcdw})
        EXPECT_FALSE(q->isActive()) << qPrintable(q->objectName());
    EXPECT_FALSE(DM->QryCgwcr.updatesPending());

    // Reopens the person list for one key with the "." region code and returns how many rows it
    // holds.
    auto openFor = [](const QString &key) {
        db::Query &q = DM->QryCgwcr;
        q.close();
        q.setSQL(QStringLiteral(
            "select *  from  cgwcr  where  item_4=:item_4 and  item_dqdm=:item_dqdm order  by  item_187 "));
        q.setParam(QStringLiteral("item_4"), key);
        q.setParam(QStringLiteral("item_dqdm"), QStringLiteral("."));
        q.open();
        return q.recordCount();
    };
    // Key 2009000001 got a person from each addRows call; 2009000003 got only one.
    EXPECT_EQ(openFor(QStringLiteral("2009000001")), 2);
    EXPECT_EQ(openFor(QStringLiteral("2009000003")), 1);
    // A person added through the cached list.
    db::Query &q = DM->QryCgwcr;
    // The row is held in the cached list until applyUpdates writes it, after which reopening for
    // its key finds two rows.
    q.append();
    q.fieldByName(QStringLiteral("ITEM_4")).setAsString(QStringLiteral("2009000003"));
    q.fieldByName(QStringLiteral("ITEM_DQDM")).setAsString(QStringLiteral("."));
    q.fieldByName(QStringLiteral("ITEM_NO")).setAsString(QStringLiteral("2"));
    q.fieldByName(QStringLiteral("ITEM_180")).setAsString(QStringLiteral("张伟"));
    q.post();
    q.applyUpdates();
    EXPECT_EQ(openFor(QStringLiteral("2009000003")), 2);
    // The other keys' rows are unchanged by the write.
    EXPECT_EQ(openFor(QStringLiteral("2009000002")), 2);
}

} // namespace
