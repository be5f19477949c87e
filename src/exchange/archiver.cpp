/*
 * Implements ArjArchiver by running the external arj program in a private temporary folder, plus
 * the size and room checks shared by export and import. Packing copies the members into a work
 * folder, runs arj there, reads the made package back, checks that it lists every member and only
 * then writes it to the target. Extraction refuses a package too large, past the limits or without
 * disk room before arj runs, unpacks it into the work folder and moves members into the
 * destination only once every one was produced. File helpers work in kPiece chunks and call a tick
 * between chunks, through which checkpoint() repaints and may throw ArchiveCancelled, while a
 * Working keeps waiting() true for the whole operation.
 */
#include "exchange/archiver.h"

#include "db/gbk.h"
#include "db/tablefile.h"
#include "platform/core/processgroup.h"
#include "platform/core/syserror.h"
#include "platform/core/tempfolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace exchange {

namespace {

// Files are read and written in pieces of this size, with a checkpoint
// between two, so a window stays answering over a large package.
constexpr qint64 kPiece = qint64(4) << 20;

using Tick = std::function<void()>;

// Reads in kPiece chunks, calling tick after each; an empty read ends the loop, so an empty file
// yields empty bytes, and the file size only serves as a reservation hint.
QByteArray readWhole(const QString &path, const Tick &tick = {})
{
    QFile f(path);
    const auto fail = [&] {
        throw ArchiveError(QStringLiteral("无法读取%1：%2")
                               .arg(QDir::toNativeSeparators(path), platform::systemErrorText(f.errorString())));
    };
    if (!f.open(QIODevice::ReadOnly))
        fail();
    QByteArray bytes;
    bytes.reserve(qsizetype(f.size()));
    for (;;) {
        const QByteArray piece = f.read(kPiece);
        if (piece.isEmpty()) {
            // An empty piece is either the end of the file or a read failure; only the device's
            // error state tells them apart.
            if (f.error() != QFileDevice::NoError)
                fail();
            return bytes;
        }
        bytes += piece;
        if (tick)
            tick();
    }
}

// Writes a file so that the target is either the old file or the whole new
// one: a new file beside it, synced, then renamed over it.  When a write
// fails (a full disk) the new file goes again and the reason is told in
// the program's words.
void writeWhole(const QString &target, const QByteArray &bytes, const Tick &tick = {})
{
    const QString shown = QDir::toNativeSeparators(target);
    const QByteArray name = QFile::encodeName(target);
    // The random hex suffix together with O_EXCL makes the open fail rather than reuse a file
    // already lying under that name.
    const QByteArray part = name + ".part-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw ArchiveError(QStringLiteral("无法写入%1：%2").arg(shown, platform::systemErrorText(errno)));
    const auto fail = [&] {
        // errno is saved first because close and unlink may overwrite it before the message is
        // built.
        const int code = errno;
        ::close(fd);
        ::unlink(part.constData());
        throw ArchiveError(QStringLiteral("无法写入%1：%2").arg(shown, platform::systemErrorText(code)));
    };
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(std::min<qint64>(bytes.size() - done, kPiece)));
        // An interrupted write is retried; a write of zero bytes counts as failure, since the loop
        // would otherwise never advance.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail();
        done += n;
        // The tick may throw ArchiveCancelled; the part file is closed and removed before
        // rethrowing, so the target stays as it was.
        try {
            if (tick)
                tick();
        } catch (...) {
            ::close(fd);
            ::unlink(part.constData());
            throw;
        }
    }
    // Syncing before the rename puts the new content on disk before it replaces the target's name.
    if (::fsync(fd) != 0)
        fail();
    // The part file lies beside the target, so the rename replaces the target in one step; a
    // failed rename removes the part file through fail.
    if (::rename(part.constData(), name.constData()) != 0)
        fail();
    ::close(fd);
}

// Copies a file so that the target is either the old file or the whole new one.
void copyInto(const QString &source, const QString &target, const Tick &tick)
{
    // The whole source is held in memory between reading and writing; one tick serves both halves.
    writeWhole(target, readWhole(source, tick), tick);
}

// Moves an unpacked file to its place in one step where both lie on one
// disk, else copies it as copyInto does.
void moveInto(const QString &source, const QString &target, const Tick &tick)
{
    std::error_code ec;
    // The error_code overload reports failure instead of throwing; any failure, such as a target
    // on another disk, falls back to a full copy.
    std::filesystem::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), ec);
    if (ec)
        copyInto(source, target, tick);
}

// A size as people read it: "1.5 MB", "954.0 MB".
QString sizeText(qint64 bytes)
{
    // Below 1 MB the size is shown in KB: 512000 bytes gives "500.0 KB", 1572864 gives "1.5 MB".
    if (bytes < (qint64(1) << 20))
        return QStringLiteral("%1 KB").arg(QString::number(double(bytes) / 1024.0, 'f', 1));
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / double(1 << 20), 'f', 1));
}

QTemporaryDir makeWorkFolder()
{
    // QTemporaryDir removes its folder when it is destroyed, so the work files vanish however the
    // calling method ends.
    QTemporaryDir dir(platform::workFolderTemplate(QStringLiteral("arj")));
    if (!dir.isValid())
        throw ArchiveError(QStringLiteral("无法建立临时文件夹：%1").arg(platform::systemErrorText(dir.errorString())));
    return dir;
}

} // namespace

bool ArjArchiver::available(const QString &program)
{
    // Either a name found on PATH or a path to an executable file counts.
    return !QStandardPaths::findExecutable(program).isEmpty() || QFileInfo(program).isExecutable();
}

void ArjArchiver::run(const QStringList &args, const QString &workFolder, ArjTask task)
{
    QProcess p;
    p.setProgram(m_program);
    p.setArguments(args);
    p.setWorkingDirectory(workFolder);
    // With no input and output merged into one channel, arj cannot wait on a question and its
    // error text lands in the output read below.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ARJ_SW"));
    p.setProcessEnvironment(env);
    // Started in its own process group so that killGroup ends arj together with anything it
    // started.
    platform::startInOwnGroup(p);
    p.start();
    // A program that does not start within 10 seconds is reported as missing.
    if (!p.waitForStarted(10000))
        throw ArchiveError(arjMissing(m_program));
    const Working working(*this);
    QByteArray output;
    QDeadlineTimer deadline(m_timeLimitMs);
    const auto stop = [&p] { platform::killGroup(p); };
    // Polling every 50 ms lets the loop repaint and notice a stop; past 128 KB only the last 64 KB
    // of output are kept, bounding memory.
    while (!p.waitForFinished(50)) {
        // Its output is read only to name a failing member: the last 64 KB do.
        output += p.readAll();
        if (output.size() > qsizetype(128) * 1024)
            output = output.right(qsizetype(64) * 1024);
        // waitForFinished also returns false once the process is no longer running, so the state
        // check ends the loop then.
        if (p.state() == QProcess::NotRunning)
            break;
        // With the default limit of 120000 ms the message names 120 seconds.
        if (deadline.hasExpired()) {
            stop();
            throw ArchiveError(QStringLiteral("压缩程序在%1秒内没有完成，已被终止。").arg(m_timeLimitMs / 1000));
        }
        idle();
        if (cancelled()) {
            stop();
            throw ArchiveCancelled();
        }
    }
    output += p.readAll();
    // A crash is told apart from a normal exit with a nonzero code, which arjFailure turns into a
    // message from the output.
    if (p.exitStatus() != QProcess::NormalExit)
        throw ArchiveError(QStringLiteral("压缩程序意外终止，%1未能完成。")
                               .arg(task == ArjTask::Unpack ? QStringLiteral("解压") : QStringLiteral("打包")));
    if (p.exitCode() != 0)
        throw ArchiveError(arjFailure(task, p.exitCode(), output));
}

void ArjArchiver::pack(const QString &folder, const QStringList &members, const QString &archivePath)
{
    const Working working(*this);
    const Tick tick = [this] { checkpoint(); };
    QTemporaryDir work = makeWorkFolder();
    // The archive is built as package.arj inside the work folder with the members named relative
    // to it, so the names inside match the given member names.
    QStringList args{QStringLiteral("a"),  QStringLiteral("-y"),  QStringLiteral("-i"),
                     QStringLiteral("-+"), QStringLiteral("-2d"), QStringLiteral("package.arj")};
    for (const QString &m : members) {
        const QString source = db::resolveFileName(folder, m);
        // An empty resolved name means the member file is not in the folder; nothing has been
        // written yet.
        if (source.isEmpty())
            throw ArchiveError(
                QStringLiteral("要打包的文件%1不存在").arg(QDir::toNativeSeparators(QDir(folder).filePath(m))));
        QFile file(source);
        if (!file.copy(work.filePath(m)))
            throw ArchiveError(
                QStringLiteral("无法把%1复制到工作文件夹：%2")
                    .arg(QDir::toNativeSeparators(source), platform::systemErrorText(file.errorString())));
        args << m;
        checkpoint();
    }
    run(args, work.path(), ArjTask::Pack);
    // The package arj made is looked up without regard to letter case.
    const QString made = db::resolveFileName(work.path(), QStringLiteral("package.arj"));
    if (made.isEmpty())
        throw ArchiveError(QStringLiteral("压缩程序报告成功，但没有生成压缩包"));
    const QByteArray bytes = readWhole(made, tick);
    QStringList inside;
    for (const ArjMember &m : listArjMembers(bytes))
        inside << QString::fromLatin1(m.name);
    // Every requested member must be listed in the new package, compared case-insensitively,
    // before anything at archivePath is replaced.
    for (const QString &m : members) {
        if (!inside.contains(m, Qt::CaseInsensitive))
            throw ArchiveError(QStringLiteral("压缩程序生成的压缩包中缺少%1").arg(m));
    }
    // Only here is the target touched, through writeWhole, so a failure anywhere earlier leaves an
    // existing archive intact.
    writeWhole(archivePath, bytes, tick);
}

QStringList ArjArchiver::list(const QString &archivePath)
{
    QStringList names;
    // Listing reads the whole archive but neither marks the archiver at work nor gives a tick.
    for (const ArjMember &m : listArjMembers(readWhole(archivePath)))
        names << QString::fromLatin1(m.name);
    return names;
}

QStringList ArjArchiver::extract(const QString &archivePath, const QString &destFolder)
{
    const Working working(*this);
    const Tick tick = [this] { checkpoint(); };
    const qint64 packageBytes = QFileInfo(archivePath).size();
    // A package file larger than the unpacked limit plus 1 MB, that is 513 MB, is refused before
    // it is read.
    if (packageBytes > kMaxUnpackedBytes + (qint64(1) << 20))
        throw ArchiveError(QStringLiteral("压缩包%1有%2，超过了导入包允许的大小，不予解开。")
                               .arg(QFileInfo(archivePath).fileName(), sizeText(packageBytes)));
    const QByteArray bytes = readWhole(archivePath, tick);
    const QList<ArjMember> members = listArjMembers(bytes); // refuses unsafe names first
    // The two disks count as one when their devices match; checkUnpackRoom then asks no room of
    // the destination.
    const QStorageInfo workDisk(QDir::tempPath()), destDisk(destFolder);
    checkUnpackRoom(members, bytes.size(), workDisk.bytesAvailable(), destDisk.bytesAvailable(),
                    workDisk.device() == destDisk.device());
    checkpoint();
    QTemporaryDir work = makeWorkFolder();
    writeWhole(work.filePath(QStringLiteral("package.arj")), bytes, tick);
    const QString outFolder = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outFolder);
    // arj runs inside out and reads the package through ../, so extracted files land only in out.
    run({QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("-i"), QStringLiteral("-+"),
         QStringLiteral("../package.arj")},
        outFolder, ArjTask::Unpack);
    QStringList found, names;
    // Every listed member must be found unpacked before any is moved; a missing one throws with
    // destFolder still untouched.
    for (const ArjMember &m : members) {
        const QString name = QString::fromLatin1(m.name);
        const QString path = db::resolveFileName(outFolder, name);
        if (path.isEmpty())
            throw ArchiveError(QStringLiteral("解压失败：压缩程序没有解出文件%1。").arg(db::gbk::excerpt(m.name)));
        found << path;
        names << name;
    }
    for (int i = 0; i < found.size(); ++i) {
        // A file already in the destination under the name in another letter case is replaced;
        // otherwise a new path is made.
        QString target = db::resolveFileName(destFolder, names[i]);
        if (target.isEmpty())
            target = QDir(destFolder).filePath(names[i]);
        // Once the first member is in place the rest follow: the window
        // paints, and a stop asked now is seen when the work has ended.
        moveInto(found[i], target, [this] { idle(); });
    }
    return names;
}

void checkPackageLimits(const QList<QPair<QByteArray, qint64>> &members, PackageSide side)
{
    const bool exporting = side == PackageSide::Exporting;
    // The export is told what the receiving import would refuse, and how to
    // send the records all the same.
    const QString outcome =
        exporting ? QStringLiteral("导入时不能接受，未导出。请分批（例如按年份）导出。") : QStringLiteral("不予解开。");
    // The rules are checked in order: member count, each member's size, then the total; 65 members
    // already fail the first.
    if (members.size() > kMaxMembers)
        throw ArchiveError(
            QStringLiteral("压缩包中有%1个文件，导入包最多只能有%2个，").arg(members.size()).arg(kMaxMembers)
            + outcome);
    qint64 total = 0;
    // The first member over kMaxMemberBytes is the one named; the total is summed only while none
    // is.
    for (const auto &[name, size] : members) {
        if (size > kMaxMemberBytes)
            throw ArchiveError(QStringLiteral("%1文件%2%3有%4，超过了允许的%5，")
                                   .arg(exporting ? QStringLiteral("导出的") : QStringLiteral("压缩包中的"),
                                        db::gbk::excerpt(name), exporting ? QString() : QStringLiteral("解开后"),
                                        sizeText(size), sizeText(kMaxMemberBytes))
                               + outcome);
        total += size;
    }
    if (total > kMaxUnpackedBytes)
        throw ArchiveError(QStringLiteral("%1共有%2，超过了允许的%3，")
                               .arg(exporting ? QStringLiteral("导出的文件") : QStringLiteral("压缩包中的文件解开后"),
                                    sizeText(total), sizeText(kMaxUnpackedBytes))
                           + outcome);
}

void checkUnpackRoom(const QList<ArjMember> &members, qint64 packageBytes, qint64 workFree, qint64 destFree,
                     bool sameDisk)
{
    QList<QPair<QByteArray, qint64>> sizes;
    qint64 total = 0;
    for (const ArjMember &m : members) {
        sizes.append({m.name, m.originalSize});
        total += m.originalSize;
    }
    checkPackageLimits(sizes, PackageSide::Unpacking);
    // A margin for the file system's own blocks.
    const qint64 margin = qint64(16) << 20;
    // For a 100 MB package holding 300 MB the work folder needs 100 + 300 + 16 = 416 MB and the
    // destination 316 MB, or nothing on the same disk.
    const qint64 work = packageBytes + total + margin;
    const qint64 dest = sameDisk ? 0 : total + margin;
    if (workFree < work)
        throw ArchiveError(QStringLiteral("临时文件夹所在的磁盘只剩%1，解开这个压缩包需要%2，不予解开。")
                               .arg(sizeText(std::max<qint64>(workFree, 0)), sizeText(work)));
    if (destFree < dest)
        throw ArchiveError(QStringLiteral("目标文件夹所在的磁盘只剩%1，解开这个压缩包需要%2，不予解开。")
                               .arg(sizeText(std::max<qint64>(destFree, 0)), sizeText(dest)));
}

} // namespace exchange
