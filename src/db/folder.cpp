/*
 * Finds table files in a data folder and swaps a table's files for those of another table.
 * resolveTablePath turns a name given by the user into an existing path, refuseLinkedTable throws
 * when the table or its memo file is a symbolic link, and replaceTableFile copies a source table
 * and its memo file over the target. Before anything in the folder changes, replaceTableFile
 * checks that the target is not open and that the source opens as a table; each copy then goes
 * through a temporary file that is renamed into place.
 */
#include "folder.h"
#include "error.h"
#include "fileio.h"
#include "gbk.h"
#include "tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

QString resolveTablePath(const QString &folder, const QString &name)
{
    QString file = name.trimmed();
    if (file.isEmpty())
        throw EngineError(QStringLiteral("没有给出数据表名"));
    // Only a bare file name is accepted, so the path found stays inside the folder.
    if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file == QLatin1String("..")
        || file == QLatin1String("."))
        throw EngineError(QStringLiteral("“%1”不是数据表名").arg(name));
    QString found = resolveFileName(folder, file);
    // ".dbf" is tried only when the name has no dot: "sales" finds sales.dbf, but "sales.old" is
    // looked up only as given.
    if (found.isEmpty() && !file.contains(QLatin1Char('.')))
        found = resolveFileName(folder, file + QStringLiteral(".dbf"));
    if (found.isEmpty())
        throw EngineError(QStringLiteral("在 %2 中找不到数据表 %1").arg(name, QDir::toNativeSeparators(folder)));
    return found;
}

void refuseLinkedTable(const QString &tablePath, const QString &tableName, const QString &action)
{
    const QString absolute = QFileInfo(tablePath).absoluteFilePath();
    for (const QString &file : {absolute, memoPathFor(absolute)}) {
        struct stat st {};
        // lstat looks at the link itself; a missing file or one that is not a link is passed over.
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        throw EngineError(QStringLiteral("数据表 %1 的文件 %2 是指向 %3 的符号链接，程序不通过链接%4数据表。\n"
                                         "请把链接换成数据表文件本身后再试。")
                              .arg(tableName, QDir::toNativeSeparators(file),
                                   QDir::toNativeSeparators(QFileInfo(file).symLinkTarget()), action));
    }
}

void replaceTableFile(const QString &folder, const QString &name, const QString &sourcePath)
{
    QString target;
    try {
        target = resolveTablePath(folder, name);
    } catch (const EngineError &) {
        // A target not found is made under the name as given, without adding ".dbf".
        target = QDir(folder).filePath(name);
    }
    if (TableFile::isOpen(target))
        throw EngineError(QStringLiteral("数据表 %1 正在使用，无法替换").arg(QFileInfo(target).fileName()));
    // The source must be a table we can read, or the data folder would be left
    // with a broken file.
    {
        // Opening the source throws when it cannot be read as a table, before the folder is
        // touched; the probe is released at the end of this block.
        auto probe = TableFile::open(sourcePath, false);
        Q_UNUSED(probe);
    }
    auto copyAtomically = [](const QString &from, const QString &to) {
        // The copy is written under a temporary name beside the target and renamed over it only
        // once it is complete and synced, so the target holds either the old file or the whole new
        // one; a temporary left from an earlier attempt is removed first.
        const QString tmp = to + QStringLiteral(".replace-new");
        removeFile(tmp);
        const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        const int fd = in >= 0 ? createFile(tmp, false) : -1;
        struct stat st {};
        bool copied = fd >= 0 && ::fstat(in, &st) == 0;
        if (copied) {
            try {
                copyFileRange(in, 0, fd, 0, st.st_size, tmp);
                // The new file takes the permissions and, where the system allows, the owner and
                // group of the file it replaces.
                keepModeOf(to, fd);
                copied = syncFile(fd) == 0;
            } catch (const EngineError &) {
                copied = false;
            }
        }
        if (in >= 0)
            ::close(in);
        if (fd >= 0)
            ::close(fd);
        if (!copied) {
            removeFile(tmp);
            throw EngineError(QStringLiteral("无法把 %1 复制到 %2").arg(from, tmp));
        }
        if (!renameFile(tmp, to)) {
            removeFile(tmp);
            throw EngineError(QStringLiteral("无法替换 %1").arg(to));
        }
    };
    QFileInfo src(sourcePath);
    const QString srcMemo = resolveFileName(src.absolutePath(), src.completeBaseName() + QStringLiteral(".dbt"));
    if (!srcMemo.isEmpty()) {
        QFileInfo tf(target);
        QString memoTarget = resolveFileName(tf.absolutePath(), tf.completeBaseName() + QStringLiteral(".dbt"));
        if (memoTarget.isEmpty())
            memoTarget = tf.absolutePath() + QLatin1Char('/') + tf.completeBaseName() + QStringLiteral(".dbt");
        // The memo file is copied first, so the table file is the last one replaced; when no memo
        // exists beside the target in any case, it is made under the target's base name.
        copyAtomically(srcMemo, memoTarget);
    }
    copyAtomically(sourcePath, target);
    // The folder is synced so that the renames last.
    syncDir(folder);
}

} // namespace db
