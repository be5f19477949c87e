/*
 * Tests ArjArchiver with the installed arj program and with small shell scripts given as its
 * program path. It also tests the functions that read arj's output and judge package sizes. The
 * RealArj cases skip when arj is not available, and the script cases put file-size limits, a
 * hanging program or a cancel request around pack and extract. Together they check that names
 * match without regard to case, that bad packages are refused before anything is written, that
 * failures read in Chinese and name the member, and that an unfinished pack leaves no file behind.
 */
#include "arjbuild.h"
#include "exchange/archiver.h"
#include "exchange/arjoutput.h"
#include "platform/core/syserror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace exchange;

namespace {

// An ASSERT inside this void helper returns only from the helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file reads as "<missing>", so a comparison against real content fails visibly instead
// of matching an empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class RealArj : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ArjArchiver::available())
            GTEST_SKIP() << "arj is not installed";
    }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(RealArj, PacksListsAndExtractsWithoutRegardToCase)
{
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QDir().mkpath(src);
    QDir().mkpath(dst);
    writeFile(src + QStringLiteral("/KJCG.TXT"), "k\t\xB3\xC9\xB9\xFB\r\n");
    // Written in lower case but packed as UNIT.TXT, so pack has to find members on disk without
    // regard to case.
    writeFile(src + QStringLiteral("/unit.txt"), "u\r\n");
    // Unset right after pack, so list and extract below run without these switches. The checks on
    // list and extract would fail if pack had taken them.
    qputenv("ARJ_SW", "-jm -g secret"); // would garble or change every run if honoured
    ArjArchiver arj;
    int ticks = 0;
    arj.setIdle([&] { ++ticks; });
    arj.pack(src, {QStringLiteral("KJCG.TXT"), QStringLiteral("UNIT.TXT")}, src + QStringLiteral("/cgsbqy.arj"));
    qunsetenv("ARJ_SW");
    ASSERT_TRUE(QFile::exists(src + QStringLiteral("/cgsbqy.arj")));
    // The listing comes back in the order the members were given to pack.
    EXPECT_EQ(arj.list(src + QStringLiteral("/cgsbqy.arj")),
              (QStringList{QStringLiteral("KJCG.TXT"), QStringLiteral("UNIT.TXT")}));

    writeFile(dst + QStringLiteral("/kjcg.txt"), "old"); // replaced, whatever its case
    const QStringList names = arj.extract(src + QStringLiteral("/cgsbqy.arj"), dst);
    EXPECT_EQ(names.size(), 2);
    // The existing lower-case kjcg.txt receives the packed content, and no second upper-case file
    // appears next to it.
    EXPECT_EQ(readFile(dst + QStringLiteral("/kjcg.txt")), QByteArray("k\t\xB3\xC9\xB9\xFB\r\n"));
    // No file of that name existed, so the member arrives under the archive's own upper-case name.
    EXPECT_EQ(readFile(dst + QStringLiteral("/UNIT.TXT")), QByteArray("u\r\n"));
    EXPECT_FALSE(QFile::exists(dst + QStringLiteral("/KJCG.TXT")));
}

TEST_F(RealArj, RefusesUnsafeMembersBeforeExtracting)
{
    const QString pkg = tmp.filePath(QStringLiteral("bad.arj"));
    // The first member is sound. The whole package is still refused because of the second member's
    // path, so not even KJCG.TXT may appear in dst.
    writeFile(pkg, testsupport::buildArj({{"KJCG.TXT", "a"}, {"../escape.txt", "b"}}));
    ArjArchiver arj;
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QDir().mkpath(dst);
    EXPECT_THROW(arj.extract(pkg, dst), ArchiveError);
    EXPECT_TRUE(QDir(dst).entryList(QDir::Files).isEmpty());
    // The parent of dst must not get escape.txt either.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("escape.txt"))));
}

// What goes wrong is said in Chinese, with the member: never arj's own
// English output.
TEST_F(RealArj, FailuresAreToldInChineseWithTheMember)
{
    const QString pkg = tmp.filePath(QStringLiteral("broken.arj"));
    QByteArray bytes = testsupport::buildArj({{"KJCG.TXT", "abcdef"}, {"JDWYHMD.TXT", "committee"}});
    bytes[bytes.size() - 7] = 'X'; // the second member's data no longer matches its check sum
    writeFile(pkg, bytes);
    ArjArchiver arj;
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QDir().mkpath(dst);
    try {
        arj.extract(pkg, dst);
        FAIL() << "no error";
    } catch (const ArchiveError &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("解压失败：文件JDWYHMD.TXT，该文件已损坏（校验和不符）。请向发送单位重新索取导入包。"));
    }
    // Even KJCG.TXT, which passed its check, is not left in dst after the failure.
    EXPECT_TRUE(QDir(dst).entryList(QDir::Files).isEmpty());

    // A program that is not there: what to install.
    ArjArchiver missing(QStringLiteral("arj-not-installed"));
    writeFile(tmp.filePath(QStringLiteral("A.TXT")), "a");
    try {
        missing.pack(tmp.path(), {QStringLiteral("A.TXT")}, tmp.filePath(QStringLiteral("x.arj")));
        FAIL() << "no error";
    } catch (const ArchiveError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("找不到压缩程序“arj-not-installed”")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Debian 软件包 arj"))) << e.message().toStdString();
    }
    // Packing a member that is not on disk with a program that is not there must fail too.
    EXPECT_THROW(missing.pack(tmp.path(), {QStringLiteral("NOPE.TXT")}, tmp.filePath(QStringLiteral("x.arj"))),
                 ArchiveError);
}

TEST(ArjMessages, NameTheMemberAtFaultFromTheOutput)
{
    const QByteArray crc =
        "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n\nProcessing archive: ../package.arj\n"
        "Extracting KJCG.TXT                  , Warning! Binary file from a different OS  OK        \n"
        "Extracting JDWYHMD.TXT               , Warning! Binary file from a different OS  CRC error!\n"
        "Extracting ZLQK.TXT                  OK        \n     3 file(s)\n\nFound     1 error(s)!\n";
    // Only the line ending in "CRC error!" names a member. The lines ending in OK, before and
    // after it, are passed over.
    EXPECT_EQ(arjFailedMember(crc), "JDWYHMD.TXT");
    // Cut off after a member it finished: no member is blamed.
    const QByteArray cut =
        "Extracting KJCG.TXT                  OK        \n\nError (25): Inappropriate ioctl for device\n\n"
        "Can't read file or unexpected end of file\n";
    EXPECT_EQ(arjFailedMember(cut), "");
    // With exit status 2 and no member to blame, the message speaks of a package that ends part
    // way through.
    EXPECT_EQ(
        arjFailure(ArjTask::Unpack, 2, cut),
        QStringLiteral("解压失败：压缩包不完整（文件在中途结束），可能在传送中损坏。请向发送单位重新索取导入包。"));
    // An Adding line with no status after it: the member being worked on when the output stopped
    // is blamed.
    EXPECT_EQ(arjFailedMember("Adding    KJCG.TXT   \n"), "KJCG.TXT"); // packing, cut off
    // A member name of any length is quoted by its head.
    const QString longName = arjFailure(ArjTask::Unpack, 3, "Extracting " + QByteArray(5000, 'N') + "  CRC error!\n");
    EXPECT_LT(longName.size(), 200);
}

TEST(ArjRoom, FreeSpaceDecidesBeforeUnpacking)
{
    // The members total 150 MB once unpacked.
    const QList<ArjMember> members{{"KJCG.TXT", 1000, 100 << 20, 0}, {"CGWCR.TXT", 1000, 50 << 20, 0}};
    const qint64 mb = 1 << 20;
    // 150 MB fits in 200 MB free, but not in the 100 MB free of the next call. That message gives
    // the free space with one decimal.
    EXPECT_NO_THROW(checkUnpackRoom(members, 2000, 200 * mb, 0, true));
    try {
        checkUnpackRoom(members, 2000, 100 * mb, 0, true);
        FAIL() << "no error";
    } catch (const ArchiveError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("临时文件夹所在的磁盘只剩100.0 MB")))
            << e.message().toStdString();
    }
    // The destination on another disk needs the members once more.
    EXPECT_THROW(checkUnpackRoom(members, 2000, 200 * mb, 100 * mb, false), ArchiveError);
    EXPECT_NO_THROW(checkUnpackRoom(members, 2000, 200 * mb, 200 * mb, false));
}

// One rule for both sides: what the export would write, the import takes,
// and what the import would refuse (an export of 90,000 records, whose
// main file has 270 MB), the export refuses before writing, saying how to
// send the records all the same.
TEST(ArjRoom, WhatTheExportWritesTheImportTakes)
{
    const qint64 mb = 1 << 20;
    // Runs one list of sizes through both the export's limits and the unpack check, and expects
    // both to refuse or both to accept. It returns the export's message.
    const auto both = [&](const QList<QPair<QByteArray, qint64>> &sizes) {
        QList<ArjMember> listed;
        for (const auto &[name, size] : sizes)
            listed.append({name, 1000, quint32(size), 0});
        QString exporting, unpacking;
        try {
            checkPackageLimits(sizes, PackageSide::Exporting);
        } catch (const ArchiveError &e) {
            exporting = e.message();
        }
        try {
            // 8 GB are free in both places, so only the size limits can refuse here, never the
            // room.
            checkUnpackRoom(listed, 1000, qint64(8) << 30, qint64(8) << 30, true);
        } catch (const ArchiveError &e) {
            unpacking = e.message();
        }
        EXPECT_EQ(exporting.isEmpty(), unpacking.isEmpty()) << exporting.toStdString() << unpacking.toStdString();
        return exporting;
    };
    // KJCG.TXT alone is 270 MB, over the 256 MB each member may have, so the message names that
    // member. The total of about 370 MB is not what is reported.
    const QString large = both({{"KJCG.TXT", 270 * mb},
                                {"CGWCDW.TXT", 20 * mb},
                                {"CGWCR.TXT", 40 * mb},
                                {"JDWYHMD.TXT", 30 * mb},
                                {"ZLQK.TXT", 10 * mb},
                                {"UNIT.TXT", 1000},
                                {"EXPERT.TXT", 1000}});
    EXPECT_EQ(large, QStringLiteral("导出的文件KJCG.TXT有270.0 MB，超过了允许的256.0 MB，导入时不能接受，未导出。"
                                    "请分批（例如按年份）导出。"));
    // Two members of exactly kMaxMemberBytes pass: 512 MB in all. One more byte in ZLQK.TXT makes
    // the total too large, and the message then speaks of the whole package.
    EXPECT_TRUE(both({{"KJCG.TXT", kMaxMemberBytes}, {"CGWCR.TXT", kMaxMemberBytes}}).isEmpty());
    EXPECT_TRUE(both({{"KJCG.TXT", kMaxMemberBytes}, {"CGWCR.TXT", kMaxMemberBytes}, {"ZLQK.TXT", 1}})
                    .startsWith(QStringLiteral("导出的文件共有512.0 MB")));
}

// A package the destination's disk cannot take (here a file may not grow
// past 32 KB; the archiver, a stand-in that links a finished package into
// place, writes nothing) is named with the reason in Chinese, and nothing of
// it is left: no file where there was none, the old package where there was.
TEST(ArjRunner, APackageTheDiskCannotTakeIsNamedAndNothingIsLeft)
{
    QTemporaryDir tmp;
    // 64 KB of KJCG content makes the finished package larger than the 32 KB the file-size limit
    // will allow.
    QList<testsupport::ArjEntry> entries{{"KJCG.TXT", QByteArray(qsizetype(64) * 1024, 'k')}, {"ZLQK.TXT", "z"}};
    const QString finished = tmp.filePath(QStringLiteral("finished.arj"));
    writeFile(finished, testsupport::buildArj(entries));
    const QString linker = tmp.filePath(QStringLiteral("linkarj"));
    // The script writes no bytes itself. It hard-links the prebuilt package as package.arj in the
    // folder it runs in, so the limit is hit only where the package is written out to the target.
    writeFile(linker, QStringLiteral("#!/bin/sh\nexec ln '%1' package.arj\n").arg(finished).toUtf8());
    QFile::setPermissions(linker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString texts = tmp.filePath(QStringLiteral("texts"));
    const QString out = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(texts);
    QDir().mkpath(out);
    writeFile(texts + QStringLiteral("/KJCG.TXT"), "k");
    writeFile(texts + QStringLiteral("/ZLQK.TXT"), "z");
    ArjArchiver arj(linker);

    // Lowers the soft RLIMIT_FSIZE to 32 KB around one pack and ignores SIGXFSZ. A write past the
    // limit then fails with EFBIG instead of ending the process. Both are restored before
    // returning the message, which is empty if pack threw nothing.
    const auto packOntoAFullDisk = [&](const QString &target) {
        rlimit old{};
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto *previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        tight.rlim_cur = rlim_t(32) * 1024;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        QString message;
        try {
            arj.pack(texts, {QStringLiteral("KJCG.TXT"), QStringLiteral("ZLQK.TXT")}, target);
        } catch (const ArchiveError &e) {
            message = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        return message;
    };
    const QString target = out + QStringLiteral("/cgsbqy.arj");
    const QString message = packOntoAFullDisk(target);
    EXPECT_EQ(message, QStringLiteral("无法写入%1：%2").arg(target, platform::systemErrorText(EFBIG)))
        << message.toStdString();
    // Hidden files are listed too, so a leftover file whose name starts with a dot would also fail
    // this check.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
    writeFile(target, "old package");
    // This time a package already sits at the target. The failed pack must leave it byte for byte.
    EXPECT_FALSE(packOntoAFullDisk(target).isEmpty());
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cgsbqy.arj")});
    EXPECT_EQ(readFile(target), QByteArray("old package"));
}

// A stop is taken at any moment of the work, not only while the archiver
// program runs: asked at the first repaint, while the package is read or the
// files are gathered, it ends the work before the program starts.
TEST(ArjRunner, AStopAskedBeforeTheArchiverStartsEndsTheWorkThere)
{
    QTemporaryDir tmp;
    const QString program = tmp.filePath(QStringLiteral("markarj"));
    // The script marks that it was started, then sleeps. If `started` never appears, the program
    // was never run.
    writeFile(program, QStringLiteral("#!/bin/sh\ntouch '%1/started'\nexec sleep 30\n").arg(tmp.path()).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString package = tmp.filePath(QStringLiteral("CGSBQY.ARJ"));
    writeFile(package, testsupport::buildArj({{"KJCG.TXT", "k"}}));
    writeFile(tmp.filePath(QStringLiteral("KJCG.TXT")), "k");
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QDir().mkpath(dst);
    ArjArchiver arj(program);
    bool escape = false;
    // The first idle call sets escape. From then on, the cancel check answers yes whenever
    // arj.waiting() is true.
    arj.setIdle([&] { escape = true; });
    arj.setCancel([&] { return escape && arj.waiting(); });
    EXPECT_THROW(arj.extract(package, dst), ArchiveCancelled);
    // Reset so that pack, too, is cancelled only after its own first idle call.
    escape = false;
    EXPECT_THROW(arj.pack(tmp.path(), {QStringLiteral("KJCG.TXT")}, tmp.filePath(QStringLiteral("x.arj"))),
                 ArchiveCancelled);
    // After a cancel, waiting() is false again.
    EXPECT_FALSE(arj.waiting());
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("started"))));
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("x.arj"))));
    EXPECT_TRUE(QDir(dst).entryList(QDir::Files).isEmpty());
}

TEST(ArjRunner, TimeLimitStopsAHangingArchiver)
{
    QTemporaryDir tmp;
    const QString fake = tmp.filePath(QStringLiteral("slowarj"));
    writeFile(fake, "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(tmp.filePath(QStringLiteral("A.TXT")), "a");
    // The script sleeps 30 seconds and the archiver is given 500 as its time limit. Pack must give
    // up with a message containing "没有完成" and leave no x.arj.
    ArjArchiver arj(fake, 500);
    try {
        arj.pack(tmp.path(), {QStringLiteral("A.TXT")}, tmp.filePath(QStringLiteral("x.arj")));
        FAIL() << "no error";
    } catch (const ArchiveError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("没有完成"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("x.arj"))));
}
