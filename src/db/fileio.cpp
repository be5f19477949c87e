/*
 * Carries out the engine's file changes over plain POSIX descriptors: creating, writing, copying,
 * truncating, renaming, removing and syncing. Each changing function first fills a FileChange
 * describing the step and passes it to the optional hook through tell, and only then makes the
 * system call, so a hook sees the changes in order and before they happen. Reading, sysError,
 * memoPathFor, keepModeOf and registryKey tell the hook nothing. Failures come back as false or -1
 * with errno set, except writeAllFd and copyFileRange, which throw EngineError.
 */
#include "fileio.h"
#include "error.h"
#include "tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

// It reads errno when called, so it has to come before any other call that may change errno.
QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

namespace {

std::function<void(const FileChange &)> &changeHook()
{
    // An empty function means no hook is set, and tell then does nothing.
    static std::function<void(const FileChange &)> hook;
    return hook;
}

void tell(const FileChange &change)
{
    if (const auto &hook = changeHook()) {
        // errno is kept as it was before the hook ran, so a hook's own calls leave the caller's
        // error state untouched.
        const int saved = errno;
        hook(change);
        errno = saved;
    }
}

// pwrite until all is written; false with errno set.
bool writeAll(int fd, qint64 offset, const char *data, qsizetype size)
{
    while (size > 0) {
        // pwrite may write fewer bytes than asked or be interrupted by a signal; a 10-byte write
        // returning 4 goes on with the other 6 bytes at offset + 4, and EINTR is retried.
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

} // namespace

void setFileChangeHook(std::function<void(const FileChange &)> hook) { changeHook() = std::move(hook); }

int createFile(const QString &path, bool replace, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    FileChange change(FileChange::Create);
    change.path = path;
    struct stat st {};
    // With replace, an existing file is opened without O_CREAT, O_NOFOLLOW makes the open fail on
    // a symbolic link, and the file keeps its mode, since `mode` is used only for a new file; the
    // hook hears of a Truncate here rather than a Create.
    if (replace && ::stat(native.constData(), &st) == 0) {
        // An existing file is emptied, not made.
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return -1;
        if (!truncateFd(fd, 0)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    tell(change);
    // O_EXCL makes the open fail with EEXIST when the path already exists.
    return ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

bool writeNewFile(const QString &path, QByteArrayView bytes, bool replace, bool sync, QString *why)
{
    const int fd = createFile(path, replace);
    bool ok = fd >= 0;
    if (ok) {
        FileChange change(FileChange::Write);
        change.fd = fd;
        change.bytes = bytes;
        tell(change);
        // The sync runs only after every byte is written, and sysError below is read before close
        // so errno still describes the failure.
        ok = writeAll(fd, 0, bytes.data(), bytes.size()) && (!sync || syncFile(fd) == 0);
    }
    if (!ok && why)
        *why = sysError();
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool truncateFd(int fd, qint64 length)
{
    FileChange change(FileChange::Truncate);
    change.fd = fd;
    change.offset = length;
    tell(change);
    return ::ftruncate(fd, off_t(length)) == 0;
}

bool renameFile(const QString &from, const QString &to)
{
    FileChange change(FileChange::Rename);
    change.path = from;
    change.to = to;
    tell(change);
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool removeFile(const QString &path)
{
    FileChange change(FileChange::Remove);
    change.path = path;
    tell(change);
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

int syncFile(int fd)
{
    FileChange change(FileChange::Sync);
    change.fd = fd;
    tell(change);
    // With syncing switched off the hook is still told and 0 is returned, so callers see success.
    return TableFile::syncEnabled() ? ::fsync(fd) : 0;
}

int syncFileData(int fd)
{
    FileChange change(FileChange::Sync);
    change.fd = fd;
    tell(change);
    return TableFile::syncEnabled() ? ::fdatasync(fd) : 0;
}

void writeAllFd(int fd, qint64 offset, const char *data, qsizetype size, const QString &what)
{
    FileChange change(FileChange::Write);
    change.fd = fd;
    change.offset = offset;
    change.bytes = QByteArrayView(data, size);
    tell(change);
    if (!writeAll(fd, offset, data, size))
        throw EngineError(QStringLiteral("无法写入 %1：%2").arg(what, sysError()));
}

void copyFileRange(int from, qint64 fromOffset, int to, qint64 toOffset, qint64 size, const QString &what)
{
    FileChange change(FileChange::Copy);
    change.fd = to;
    change.offset = toOffset;
    change.fromFd = from;
    change.fromOffset = fromOffset;
    change.size = size;
    tell(change);
    while (size > 0) {
        // Copies of the offsets are handed to the kernel while the loop advances its own by the
        // count returned; a result of 0 (the source ended) or any error but EINTR leaves the rest
        // to the loop below.
        off_t in = fromOffset, out = toOffset;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(size), 0);
        if (n > 0) {
            fromOffset += n;
            toOffset += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // Where the kernel cannot copy (another file system, an old kernel, a
    // source cut short), the bytes go through here.
    QByteArray buf(qsizetype(qMin<qint64>(size, 1 << 20)), Qt::Uninitialized);
    while (size > 0) {
        // Pieces are at most the buffer's 1 MiB, so 3 MiB left goes as three reads and writes.
        const qsizetype piece = qsizetype(qMin<qint64>(size, buf.size()));
        // errno is cleared so that a read stopping at the end of the source, which leaves errno
        // alone, is reported as the source being shorter than expected.
        errno = 0;
        if (!readAllFd(from, fromOffset, buf.data(), piece))
            throw EngineError(
                QStringLiteral("无法写入 %1：%2").arg(what, errno ? sysError() : QStringLiteral("源文件比预期短")));
        if (!writeAll(to, toOffset, buf.constData(), piece))
            throw EngineError(QStringLiteral("无法写入 %1：%2").arg(what, sysError()));
        fromOffset += piece;
        toOffset += piece;
        size -= piece;
    }
}

bool readAllFd(int fd, qint64 offset, char *data, qsizetype size)
{
    while (size > 0) {
        ssize_t n = ::pread(fd, data, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file, so a short file gives false with errno unchanged.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

void syncDir(const QString &folder)
{
    FileChange change(FileChange::SyncFolder);
    change.path = folder;
    tell(change);
    // A folder that cannot be opened or synced is not reported.
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        if (TableFile::syncEnabled())
            ::fsync(fd);
        ::close(fd);
    }
}

QString memoPathFor(const QString &tablePath)
{
    QFileInfo fi(tablePath);
    QString folder = fi.absolutePath();
    QString want = fi.completeBaseName() + QStringLiteral(".dbt");
    QString found = resolveFileName(folder, want);
    // completeBaseName drops only the last suffix, so "a.b.dbf" looks for "a.b.dbt"; an existing
    // file of that name in any case wins, else the exact name is returned for a file yet to be
    // made.
    return found.isEmpty() ? folder + QLatin1Char('/') + want : found;
}

void keepModeOf(const QString &original, int fd)
{
    struct stat st {};
    if (::stat(QFile::encodeName(original).constData(), &st) != 0)
        return;
    // The owner first: a change of owner may clear the set-id bits.  Only
    // the superuser may give a file away; a group the user belongs to is
    // still kept.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
        // The copy stays this user's: it is still the user's table.
    }
    ::fchmod(fd, st.st_mode & 07777);
}

QString registryKey(const QString &path)
{
    QFileInfo fi(path);
    QString canon = fi.canonicalFilePath();
    // canonicalFilePath is empty when the file does not exist, so a table yet to be made still
    // gets an absolute key.
    return canon.isEmpty() ? fi.absoluteFilePath() : canon;
}

} // namespace db
