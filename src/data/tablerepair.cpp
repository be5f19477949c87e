/*
 * Repairs one table of a data folder, after copying the whole folder to a new sibling backup.
 * keepReadableRows finds the table without regard to case and refuses a linked table. It then
 * picks an unused backup name from the current time and copies recursively, keeping links as links
 * and flushing each copied file and folder to disk. Only then does it call TableFile::repair, so
 * the complete backup exists before the table is touched.
 */
#include "tablerepair.h"

#include "db/error.h"
#include "db/fileio.h"
#include "db/folder.h"
#include "db/tablefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

void syncPath(const QString &path, bool folder)
{
    // O_DIRECTORY lets a folder be opened for syncing, which makes its new entries durable. A path
    // that cannot be opened is passed over without syncing.
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd >= 0) {
        db::syncFile(fd);
        ::close(fd);
    }
}

// Makes `to` a symbolic link with the very target of the link `from`, so a
// copy never follows a link out of the folder (or round a loop).
void copyLink(const QString &from, const QString &to)
{
    // readlink writes no terminating zero, so only the first n bytes are used. A result filling
    // the whole 4096-byte buffer may be cut short, so it counts as failure.
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(from).constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size() || ::symlink(target.left(n).constData(), QFile::encodeName(to).constData()) != 0)
        throw db::EngineError(QStringLiteral("无法把链接 %1 复制到 %2")
                                  .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

// Copies the files of `from` (and its sub-folders) into the new folder `to`;
// symbolic links are copied as links.
void copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        throw db::EngineError(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(to)));
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        const QString target = to + QLatin1Char('/') + e.fileName();
        // Tested before isDir, which follows links: a link to a folder would otherwise be copied
        // into instead of kept as a link.
        if (e.isSymLink()) {
            copyLink(e.absoluteFilePath(), target);
            continue;
        }
        if (e.isDir()) {
            copyFolder(e.absoluteFilePath(), target);
            continue;
        }
        if (!e.isFile())
            continue; // a pipe or socket holds no data to keep
        if (!QFile::copy(e.absoluteFilePath(), target))
            throw db::EngineError(
                QStringLiteral("无法把 %1 复制到 %2")
                    .arg(QDir::toNativeSeparators(e.absoluteFilePath()), QDir::toNativeSeparators(target)));
        syncPath(target, false);
    }
    // The folder is synced after its entries so the names of the copied files reach the disk.
    syncPath(to, true);
}

} // namespace

TableRepairResult keepReadableRows(const QString &dataPath, const QString &tableFile)
{
    const QString path = db::resolveFileName(dataPath, tableFile);
    if (path.isEmpty())
        throw db::EngineError(
            QStringLiteral("在 %2 中找不到数据表 %1").arg(tableFile, QDir::toNativeSeparators(dataPath)));
    db::refuseLinkedTable(path, QFileInfo(path).fileName(), QStringLiteral("修复"));
    TableRepairResult result;
    const QString clean = QDir::cleanPath(dataPath);
    // The name is the folder path with "-backup-" and a yyyyMMdd-HHmmss stamp. While that exists,
    // "-2", "-3" and so on are appended, with the time read again each try.
    QString backup =
        clean + QStringLiteral("-backup-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = clean + QStringLiteral("-backup-")
                 + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-')
                 + QString::number(n);
    try {
        copyFolder(clean, backup);
    } catch (...) {
        // A half-made copy is removed before the error goes on, so a failed run leaves no partial
        // backup.
        QDir(backup).removeRecursively();
        throw;
    }
    // Syncs the parent folder so the new backup folder's own entry is durable.
    syncPath(QFileInfo(backup).absolutePath(), true);
    result.backupFolder = backup;
    // `mended` holds whatever repair reports. The backup path is set first, so the result names
    // it.
    result.mended = db::TableFile::repair(path);
    return result;
}
