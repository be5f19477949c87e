#pragma once

#include "value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class MemoFile;

// Language driver byte written into every table the engine creates; other
// dBASE readers take it as GBK.  0x4D and unknown bytes are read as GBK too.
constexpr unsigned char kLanguageDriverGbk = 0x7A;

// One dBASE table file held in memory and shared by every cursor on it, so a
// post through one cursor is seen by all.  A post writes its row to the file
// at once.  The header's count says which rows exist: an append writes the
// row, its memo blocks and the end mark, syncs them, and only then counts the
// row, so a power cut never leaves a count ahead of its rows; bytes past the
// counted rows are an append that never finished, not read, and dropped by
// the next write.  A table or memo file that is a symbolic link is only read:
// nothing is ever written through a link.  An in-memory table (no file)
// serves as the store of query results.
class TableFile {
public:
    ~TableFile();
    TableFile(const TableFile &) = delete;
    TableFile &operator=(const TableFile &) = delete;

    // The shared store of a file, opened on first use.  `exclusive` fails
    // when anybody else (this process or another) holds the file.
    static std::shared_ptr<TableFile> open(const QString &path, bool exclusive);
    // A table without a file, for query results and cached copies.
    static std::shared_ptr<TableFile> createMemory(const Schema &schema, const QString &name);
    // Writes a new empty table file (and its memo file when a field is a
    // memo).  Fails if the file exists.
    static void createFile(const QString &path, const QVector<FieldDef> &fields,
                           unsigned char languageDriver = kLanguageDriverGbk);
    // True when some cursor of this process holds the file.
    static bool isOpen(const QString &path);

    const QString &path() const { return m_path; }
    const QString &name() const { return m_name; } // for messages: file name without folder
    const Schema &schema() const { return m_schema; }
    bool isMemory() const { return m_path.isEmpty(); }
    bool isExclusive() const { return m_exclusive; }
    // Read only: the file cannot be written by this user, or it (or its memo
    // file) is a symbolic link; every write says which.
    bool isReadOnly() const { return m_readOnly; }
    unsigned char version() const { return m_version; }
    unsigned char languageDriver() const { return m_langDriver; }
    // What was found wrong with the file when it was opened (a header count
    // that disagrees with the file size, a cut-off last row...).
    const QStringList &warnings() const { return m_warnings; }

    int rowCount() const { return m_rowCount; } // physical rows, deleted ones included
    const char *row(int i) const
    {
        return i < m_baseRows ? m_base + qsizetype(i) * m_schema.recordLength
                              : m_extra.constData() + qsizetype(i - m_baseRows) * m_schema.recordLength;
    }
    // Deletion marks are kept apart from the rows, so listing the live rows
    // never reads the table's pages.
    bool isDeleted(int i) const { return m_deleted[size_t(i)]; }
    bool hasDeletedRows() const { return m_deletedCount > 0; }

    // Field values of a stored or buffered record.
    Value fieldValue(const char *record, int field) const;
    QByteArrayView fieldText(const char *record, int field) const; // C fields, trailing blanks cut
    QByteArray memoText(const char *record, int field) const;

    // Writing.  `memos` maps memo field indexes to their new GBK text (empty
    // text clears the memo); the record buffer's memo pointers are set here.
    // New memo blocks are on the disk before a row points to them.
    void writeRow(int i, QByteArray record, const QHash<int, QByteArray> &memos);
    // With `countNow` false the appended row is counted at the next sync():
    // a record operation appending many rows under its journal counts them
    // at once.  Until then a kill or a power cut leaves it uncounted.
    int appendRow(QByteArray record, const QHash<int, QByteArray> &memos, bool countNow = true);
    void setDeleted(int i, bool deleted);
    // Room for `rows` more appended rows, so filling a copy row by row does
    // not move what is there again and again.
    void reserveRows(int rows);
    // Forces what was written to disk (one sync for a whole user operation)
    // and counts the rows appended uncounted, once they are there.
    void sync();

    // What a table holds, as a record operation finds it before its first
    // write: its rows and the length of its memo file (-1 without one).
    struct Extent {
        int rows = 0;
        qint64 memoLength = -1;
    };
    // The extent now (rows appended uncounted included: sync() first for
    // an extent a power cut keeps).
    Extent extent() const;
    // Opens a table to put it back to `rows` rows (a roll-back): whatever
    // lies past them (rows cut off or missing against a count ahead of them,
    // memo blocks lost past the memo file's end) is not read or judged, as it
    // is about to be cut; the rows before are checked as any opening checks
    // them.  A table this program holds open is returned as it is.
    static std::shared_ptr<TableFile> openToCut(const QString &path, int rows);
    // Cuts the table back to `e`: its rows past e.rows and its memo file past
    // e.memoLength go, the count and end mark are written.  Not synced.
    void cutTo(const Extent &e);
    // Lets go of the memory holding rows [first, end) as read from the file:
    // they are read again when next touched.  A walk over a large table
    // calls it behind itself so the table is not kept in memory.
    void releaseRows(int first, int end) const;

    // Purges deleted rows, keeping the order of the rest, the header bytes
    // and the language driver; memos are compacted.  Needs exclusive use.
    // A table without deleted rows is not rewritten.  Crash-safe: the packed
    // copy is written beside the table, synced and renamed over it, the memo
    // file first; the exclusive lock passes from the old file to the new one
    // before the renames, so no other process ever opens a table beside a
    // memo file of the other generation.  Memory stays flat: the rows and
    // memos read are dropped from memory piece by piece.
    // Returns false when there was nothing to purge.  The packed files keep
    // the mode (and owner, where the system allows) of the files they
    // replace; a table or memo file that is a symbolic link is refused.
    bool pack();

    // Rewrites a damaged table with the rows that can be read: complete rows
    // only, memo pointers that lead nowhere cleared, the header count and
    // the memo file's header made right.  Returns what was found wrong (the
    // faults that were mended).  Needs the table closed in this program; it
    // is opened exclusively for the repair.  The caller keeps a copy first.
    // A table or memo file that is a symbolic link is refused.
    static QStringList repair(const QString &path);

    // Syncing to disk, on by default.  Fuzzing switches it off: what is
    // written and read back is the same, only nothing is forced to the disk.
    static void setSyncEnabled(bool on);
    static bool syncEnabled();

    // In-memory key indexes.  A program declares, once, which text fields of
    // which tables (by file name, any letter case) it looks rows up by:
    // `prefix` 0 indexes the whole value, n > 0 its first n bytes (for
    // "like 'abcd%'").  A table builds its indexes in the pass its opening
    // makes over the rows (or on first use when that pass was not needed)
    // and keeps them true on every write, append and pack.  No file is
    // written for them.
    struct KeyIndexField {
        QString field;
        int prefix = 0;
    };
    static void setKeyIndexes(const QString &fileName, const QList<KeyIndexField> &fields);
    // Rows (deleted ones too, in file order) whose text field `field` may
    // equal `text` (or, with `prefix`, begin with it), from an index of the
    // field; a row listed may still differ (keys are hashed), a row not
    // listed never matches.  Null when no index of the field serves.
    const QVector<int> *keyRows(int field, QByteArrayView text, bool prefix) const;

    // Counters that tell cursors when their views are stale.
    quint64 dataGeneration() const { return m_dataGen; }
    quint64 membershipGeneration() const { return m_memberGen; }

    // Test hook: called with the step number at each step of a pack.
    static void (*packStepHook)(int step);

private:
    TableFile();
    static std::shared_ptr<TableFile> openStore(const QString &path, bool exclusive, int cutAt);
    void load(int lockedFd = -1, const std::vector<bool> *knownDeleted = nullptr);
    int openLocked();
    void scanRows(const std::function<void(const QString &)> &fault);
    struct KeyIndex;
    void prepareIndexes();
    void buildIndexes() const;
    void indexRow(const char *record, int row) const;
    void unindexRow(const char *record, int row) const;
    // The deletion marks of a file read through earlier in this process and
    // unchanged since; remembering notes the marks of the file as it is now.
    bool recallChecked(std::vector<bool> &deleted) const;
    void rememberChecked() const;
    void setDeletedMark(int i, bool deleted);
    bool packRows(bool force);
    void unload();
    void ensureWritable() const;
    QByteArray encodeMemos(QByteArray &record, const QHash<int, QByteArray> &memos);
    void pwriteAll(qint64 offset, const char *data, qsizetype size);
    void writeHeaderCount();
    void dropUncountedTail();
    void countAppendedRows();
    char *mutableRow(int i);

    friend class Registry;
    QString m_path;
    QString m_openedAs; // the path as the opener named it (a link is not followed)
    QString m_name;
    Schema m_schema;
    QByteArray m_header; // the header bytes as read (descriptors included)
    int m_fd = -1;
    bool m_exclusive = false;
    bool m_readOnly = false;
    unsigned char m_version = 0x03;
    unsigned char m_langDriver = kLanguageDriverGbk;
    int m_headerLength = 0;
    char *m_map = nullptr; // the file mapped copy-on-write
    qsizetype m_mapSize = 0;
    char *m_base = nullptr; // first row inside the map
    int m_baseRows = 0;
    QByteArray m_extra;          // rows appended after opening
    std::vector<bool> m_deleted; // deletion mark of every row
    int m_deletedCount = 0;
    int m_rowCount = 0;
    std::unique_ptr<MemoFile> m_memo;
    QVector<QByteArray> m_memMemos; // memo texts of an in-memory table
    QStringList m_warnings;
    quint64 m_dataGen = 1;
    quint64 m_memberGen = 1;
    bool m_dirty = false;
    bool m_salvage = false; // opened for a repair: damage is noted, not refused
    int m_cutAt = -1;       // opened to be cut back to this many rows
    int m_counted = 0;      // rows the file's header counts
    bool m_tail = false;    // bytes past the counted rows and their end mark
    QString m_linked;       // why the table is not written: a link (the message)
    int m_memosDropped = 0; // by a repair: memos that were not text
    bool m_loaded = false;  // rows and marks in memory match the file
    mutable std::vector<std::unique_ptr<KeyIndex>> m_indexes;
    mutable bool m_indexesBuilt = false;
};

// Resolves a file name inside a folder without regard to letter case.  An
// exact match wins; two names differing only in case are an error.  Returns
// an empty string when nothing matches.
QString resolveFileName(const QString &folder, const QString &fileName);

} // namespace db
