#pragma once

// Small helpers over file descriptors and little-endian fields that the
// table file, its memo file and the pack share, and the one way the engine
// and the record store change files.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace db {

inline quint32 le32(const char *p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16 | quint32(uchar(p[3])) << 24;
}
inline quint16 le16(const char *p) { return quint16(uchar(p[0]) | uchar(p[1]) << 8); }
inline void put32(char *p, quint32 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
    p[2] = char(v >> 16);
    p[3] = char(v >> 24);
}
inline void put16(char *p, quint16 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
}

// The text of errno, for messages.
QString sysError();

// ---- Changing files ----------------------------------------------------
// Every change the engine and the record store make to the files of a data
// folder goes through the functions below: new files, writes, copies,
// truncations, renames, removals and syncs.  One hook hears of each, in the
// order they are made, just before it is made: a test rebuilds from them the
// states a power cut could leave, or stops the program inside a write.
struct FileChange {
    enum Kind { Create, Write, Copy, Truncate, Rename, Remove, Sync, SyncFolder };
    explicit FileChange(Kind k) : kind(k) {}
    Kind kind;
    int fd = -1;          // Write, Copy (the file copied into), Truncate, Sync
    QString path;         // Create, Rename (the old name), Remove, SyncFolder
    QString to;           // Rename: the new name
    qint64 offset = 0;    // Write, Copy: where in the file; Truncate: the new length
    QByteArrayView bytes; // Write: what is written
    int fromFd = -1;      // Copy: the file copied from, its offset and the length
    qint64 fromOffset = 0;
    qint64 size = 0;
};
// Tests only; an empty hook (the default) costs nothing.
void setFileChangeHook(std::function<void(const FileChange &)> hook);

// Makes a new file: with `replace` an existing one is emptied, else it must
// not exist.  Returns the descriptor (read and write), or -1 with errno set.
int createFile(const QString &path, bool replace, int mode = 0644);
// Makes a file holding `bytes`, synced when `sync`; false with `why` set
// when it cannot.  `replace` as for createFile.
bool writeNewFile(const QString &path, QByteArrayView bytes, bool replace, bool sync, QString *why);
// Writes all of `data` at `offset`; throws EngineError naming `what`.
void writeAllFd(int fd, qint64 offset, const char *data, qsizetype size, const QString &what);
// Copies `size` bytes between two files at the given offsets, inside the
// kernel where it can; throws EngineError naming `what`.
void copyFileRange(int from, qint64 fromOffset, int to, qint64 toOffset, qint64 size, const QString &what);
// Cuts or extends a file to `length`; false with errno set when it cannot.
bool truncateFd(int fd, qint64 length);
// rename(2) and unlink(2); false with errno set when they fail.
bool renameFile(const QString &from, const QString &to);
bool removeFile(const QString &path);
// fsync and fdatasync, unless syncing is switched off (TableFile::setSyncEnabled).
int syncFile(int fd);
int syncFileData(int fd);
// Syncs a folder, so that renames and new files in it last.
void syncDir(const QString &folder);

// Reads exactly `size` bytes at `offset`; false at the end of the file or on an error.
bool readAllFd(int fd, qint64 offset, char *data, qsizetype size);
// The memo file beside a table ("x.dbt", found without regard to case).
QString memoPathFor(const QString &tablePath);

// Gives the file open at `fd`, a copy written to take the place of
// `original`, the permission bits of `original` and, where the system lets
// this user, its owner and group.  Nothing is done when `original` is not
// there.
void keepModeOf(const QString &original, int fd);

// The path a table's shared store is known by: canonical when the file
// exists, else absolute.
QString registryKey(const QString &path);

// Completing or discarding a pack that a crash interrupted (see tablepack.cpp).
bool packLeftoversExist(const QString &path);
void recoverInterruptedPack(const QString &path);

} // namespace db
