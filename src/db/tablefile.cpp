/*
 * Keeps one in-process store per dBASE table file and performs its reads and writes. openStore
 * returns the registered store for a path or loads a new one: load locks the file, maps it
 * privately, validates the header and field descriptors, and reads the rows once for deletion
 * marks and memo pointers unless an unchanged earlier check can be recalled. Rows beyond the
 * mapping live in m_extra. Every write goes to the file first and then to the in-memory copy, and
 * appended rows are counted in the header only after their bytes are synced. Optional key indexes
 * chain rows by key hash.
 */
#include "tablefile.h"
#include "error.h"
#include "fileio.h"
#include "folder.h"
#include "gbk.h"
#include "idle.h"
#include "memofile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <functional>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

void (*TableFile::packStepHook)(int) = nullptr;

namespace {
// The flag is atomic, so any thread can switch it and read it through syncEnabled.
std::atomic<bool> g_syncEnabled{true};
}

void TableFile::setSyncEnabled(bool on) { g_syncEnabled = on; }
bool TableFile::syncEnabled() { return g_syncEnabled; }

namespace {

// Registry of the shared stores of this process, by absolute path.
struct Registry {
    // The registry holds weak_ptrs so that it never keeps a table open by itself. An entry expires
    // when its last owner lets go, and the destructor then erases it.
    QMutex mutex;
    QHash<QString, std::weak_ptr<TableFile>> stores;
    static Registry &instance()
    {
        static Registry r;
        return r;
    }
};

// What a table file and its memo file were when their rows were last found
// sound in this process: device, inode, size and both times.  A file changed
// since (by anybody) differs in one of them.
struct FileStamp {
    // When a table has no memo file, both the remembered and the current memo stamps keep these
    // defaults and compare equal.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const FileStamp &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
               && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
               && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The stamp of an open file; false when it cannot be trusted: a file changed
// within the last few milliseconds could change again without its times
// moving on a file system that keeps coarse times.
bool stampOf(int fd, FileStamp &out)
{
    // ctime age is measured in nanoseconds. Example: a file changed 5 ms ago is 5,000,000 ns old,
    // below the 20,000,000 ns (20 ms) threshold, so its stamp is refused.
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 age = (qint64(now.tv_sec) - st.st_ctim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_ctim.tv_nsec);
    if (age < 20000000LL)
        return false;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.size = st.st_size;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    return true;
}

// Tables whose rows were read through once in this process and found sound,
// with their deletion marks: opened again unchanged, they are not read again.
struct CheckedTables {
    // The deletion marks are stored together with both stamps, so an unchanged reopen skips
    // scanRows entirely.
    struct Entry {
        FileStamp table;
        FileStamp memo;
        std::vector<bool> deleted;
    };
    QMutex mutex;
    QHash<QString, Entry> entries;
    static CheckedTables &instance()
    {
        static CheckedTables c;
        return c;
    }
};

} // namespace

// The remembered marks are used only if both stamps can be taken, both match the entry, and the
// number of marks equals the current row count; any other case returns false and the rows are read
// again.
bool TableFile::recallChecked(std::vector<bool> &deleted) const
{
    CheckedTables::Entry now;
    if (!stampOf(m_fd, now.table) || (m_memo && !stampOf(m_memo->fd, now.memo)))
        return false;
    auto &c = CheckedTables::instance();
    QMutexLocker lock(&c.mutex);
    auto it = c.entries.constFind(m_path);
    if (it == c.entries.cend() || !(it->table == now.table) || !(it->memo == now.memo)
        || it->deleted.size() != size_t(m_rowCount))
        return false;
    deleted = it->deleted;
    return true;
}

void TableFile::rememberChecked() const
{
    // Memory tables (no path), salvage opens and mark arrays of the wrong size are never
    // remembered.
    if (m_path.isEmpty() || m_salvage || m_deleted.size() != size_t(m_rowCount))
        return;
    CheckedTables::Entry e;
    auto &c = CheckedTables::instance();
    // If the stamps cannot be trusted, the old entry is also removed, so a stale entry cannot be
    // recalled later.
    if (!stampOf(m_fd, e.table) || (m_memo && !stampOf(m_memo->fd, e.memo))) {
        QMutexLocker lock(&c.mutex);
        c.entries.remove(m_path);
        return;
    }
    e.deleted = m_deleted;
    QMutexLocker lock(&c.mutex);
    c.entries.insert(m_path, e);
}

// ---------------------------------------------------------------------------
// Key indexes

struct TableFile::KeyIndex {
    // field is the schema index of the indexed field. prefix 0 indexes the whole trimmed value; n
    // > 0 indexes its first n bytes.
    int field = -1;
    int prefix = 0;
    // Rows chained by the hash of their key: the last row indexed under a
    // hash, and for each row the one indexed before it under the same hash
    // (-1 ends a chain).  No allocation per key.
    QHash<quint64, int> head;
    // next has one slot per row and holds the row indexed just before it under the same hash, with
    // -1 ending the chain. head stores row + 1.
    std::vector<int> next;
    QVector<int> found; // the rows of the last lookup, ascending

    // Different keys can share a hash, so a lookup yields candidates that callers must still
    // check.
    quint64 hashOf(QByteArrayView key) const { return quint64(qHashBits(key.data(), size_t(key.size()), 0x5eed)); }
    // The key of a record, false when the record has none (shorter than the prefix).
    bool keyOf(const TableFile &t, const char *record, QByteArrayView &key) const
    {
        // The key is the field text with trailing blanks removed. Example with prefix 4: "ABCDE"
        // is keyed as "ABCD", while "AB" has no key and is left out of the index.
        key = t.fieldText(record, field);
        if (prefix == 0)
            return true;
        if (key.size() < prefix)
            return false;
        key = key.first(prefix);
        return true;
    }
    void clear()
    {
        head.clear();
        next.clear();
    }
};

namespace {

struct DeclaredIndexes {
    // Declarations are keyed by lower-case file name alone, so they apply to a table of that name
    // in any folder.
    QMutex mutex;
    QHash<QString, QList<TableFile::KeyIndexField>> byFile; // lower-case file name
    static DeclaredIndexes &instance()
    {
        static DeclaredIndexes d;
        return d;
    }
};

} // namespace

void TableFile::setKeyIndexes(const QString &fileName, const QList<KeyIndexField> &fields)
{
    auto &d = DeclaredIndexes::instance();
    QMutexLocker lock(&d.mutex);
    // Later calls replace earlier declarations for the same file. Stores read them only in
    // prepareIndexes, during load.
    d.byFile.insert(fileName.toLower(), fields);
}

// The declared indexes of this table, empty until built.
void TableFile::prepareIndexes()
{
    m_indexes.clear();
    m_indexesBuilt = false;
    QList<KeyIndexField> fields;
    {
        auto &d = DeclaredIndexes::instance();
        QMutexLocker lock(&d.mutex);
        fields = d.byFile.value(m_name.toLower());
    }
    // A declaration is skipped if its field is missing, its field is not text, or its prefix is
    // negative.
    for (const KeyIndexField &wanted : fields) {
        const int f = m_schema.indexOf(wanted.field);
        if (f < 0 || m_schema.fields[f].kind != FieldKind::Text || wanted.prefix < 0)
            continue;
        auto idx = std::make_unique<KeyIndex>();
        idx->field = f;
        idx->prefix = wanted.prefix;
        m_indexes.push_back(std::move(idx));
    }
}

// Rows are pushed onto the front of their hash chain. Example: indexing row 3 and then row 7 under
// one hash gives head = 8, next[7] = 3 and next[3] = -1.
void TableFile::indexRow(const char *record, int row) const
{
    for (const auto &idx : m_indexes) {
        QByteArrayView key;
        if (!idx->keyOf(*this, record, key))
            continue;
        if (size_t(row) >= idx->next.size())
            idx->next.resize(std::max(size_t(row) + 1, size_t(m_rowCount)), -1);
        int &first = idx->head[idx->hashOf(key)];
        idx->next[size_t(row)] = first - 1;
        first = row + 1; // stored one up: a new entry reads 0
    }
}

// The chain is walked from its head to find the row, which is then spliced out. If the row was the
// head, the head moves to its successor, or the hash entry is erased when the row was alone. A row
// that is not found changes nothing.
void TableFile::unindexRow(const char *record, int row) const
{
    for (const auto &idx : m_indexes) {
        QByteArrayView key;
        if (!idx->keyOf(*this, record, key))
            continue;
        auto it = idx->head.find(idx->hashOf(key));
        if (it == idx->head.end())
            continue;
        int *link = &*it; // holds row + 1, like the chain below reads row
        int at = *link - 1;
        int *prevNext = nullptr;
        while (at >= 0 && at != row) {
            prevNext = &idx->next[size_t(at)];
            at = *prevNext;
        }
        if (at != row)
            continue;
        const int after = idx->next[size_t(row)];
        if (prevNext)
            *prevNext = after;
        else if (after >= 0)
            *link = after + 1;
        else
            idx->head.erase(it);
        idx->next[size_t(row)] = -1;
    }
}

// Indexes are built lazily, on the first keyRows call, unless scanRows already filled them while
// loading.
void TableFile::buildIndexes() const
{
    if (m_indexesBuilt)
        return;
    for (const auto &idx : m_indexes)
        idx->clear();
    for (int r = 0; r < m_rowCount; ++r) {
        if ((r & 0x3FFF) == 0x3FFF)
            idle();
        indexRow(row(r), r);
    }
    m_indexesBuilt = true;
}

// prefix set means text is only the beginning of the wanted values. Example with indexes of prefix
// 0, 2 and 4: an equality on "ABCDE" uses the whole-value index; a prefix search on "ABC" skips
// the whole-value index and the 4-byte index (4 > 3) and uses the 2-byte one.
const QVector<int> *TableFile::keyRows(int field, QByteArrayView text, bool prefix) const
{
    // The index that narrows most: the whole value for an equal text, else
    // the longest prefix the text covers.
    KeyIndex *best = nullptr;
    for (const auto &idx : m_indexes) {
        if (idx->field != field)
            continue;
        if (idx->prefix == 0 ? prefix : idx->prefix > text.size())
            continue;
        if (!best || (best->prefix != 0 && (idx->prefix == 0 || idx->prefix > best->prefix)))
            best = idx.get();
    }
    if (!best)
        return nullptr;
    buildIndexes();
    // found is reused by every lookup on the same index, so the returned pointer's contents change
    // with the next lookup.
    best->found.clear();
    auto it = best->head.constFind(best->hashOf(best->prefix == 0 ? text : text.first(best->prefix)));
    if (it != best->head.cend())
        for (int r = *it - 1; r >= 0; r = best->next[size_t(r)])
            best->found.append(r);
    // The chain lists rows newest first; sorting gives the ascending file order that matchingRows
    // returns.
    std::sort(best->found.begin(), best->found.end());
    return &best->found;
}

// ---------------------------------------------------------------------------

QString resolveFileName(const QString &folder, const QString &fileName)
{
    // The exact name is tried first, then a case-insensitive match in the folder. No match returns
    // an empty string; more than one match, such as A.DBF and a.dbf, throws and lists them.
    QDir dir(folder);
    QString exact = dir.filePath(fileName);
    if (QFileInfo::exists(exact))
        return exact;
    QStringList hits;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0)
            hits << e;
    if (hits.isEmpty())
        return QString();
    if (hits.size() > 1)
        throw EngineError(QStringLiteral("%1 中有多个文件名为 %2（%3）：请只保留一个，其余的改名")
                              .arg(QDir::toNativeSeparators(folder), fileName, hits.join(QStringLiteral(", "))));
    return dir.filePath(hits.first());
}

bool TableFile::isOpen(const QString &path)
{
    auto &reg = Registry::instance();
    QMutexLocker lock(&reg.mutex);
    auto it = reg.stores.constFind(registryKey(path));
    // Only a store that some owner still holds counts as open; an expired entry does not.
    return it != reg.stores.cend() && !it->expired();
}

std::shared_ptr<TableFile> TableFile::open(const QString &path, bool exclusive)
{
    return openStore(path, exclusive, -1);
}

std::shared_ptr<TableFile> TableFile::openToCut(const QString &path, int rows)
{
    // A negative row count becomes 0. Any cutAt >= 0 also makes openStore return an existing store
    // without the busy check.
    return openStore(path, false, qMax(0, rows));
}

std::shared_ptr<TableFile> TableFile::openStore(const QString &path, bool exclusive, int cutAt)
{
    auto &reg = Registry::instance();
    // The registry lock is held through load, so two threads opening the same path cannot load it
    // twice.
    QMutexLocker lock(&reg.mutex);
    const QString key = registryKey(path);
    if (auto existing = reg.stores.value(key).lock()) {
        // A second normal open fails if either the existing store or the new request is exclusive.
        if (cutAt < 0 && (exclusive || existing->m_exclusive))
            throw TableBusyError(QStringLiteral("数据表 %1 正在使用").arg(existing->m_name));
        return existing;
    }
    std::shared_ptr<TableFile> t(new TableFile);
    t->m_path = key;
    t->m_openedAs = QFileInfo(path).absoluteFilePath();
    t->m_name = QFileInfo(path).fileName();
    t->m_exclusive = exclusive;
    t->m_cutAt = cutAt;
    try {
        t->load();
    } catch (...) {
        // Never registered; its destructor must not take the registry lock held here.
        t->m_path.clear();
        throw;
    }
    reg.stores.insert(key, t);
    return t;
}

std::shared_ptr<TableFile> TableFile::createMemory(const Schema &schema, const QString &name)
{
    std::shared_ptr<TableFile> t(new TableFile);
    // m_path stays empty, so a memory table is never registered, locked or remembered as checked.
    t->m_name = name;
    t->m_schema = schema;
    t->m_schema.layout();
    return t;
}

TableFile::TableFile() = default;

TableFile::~TableFile()
{
    unload();
    if (!m_path.isEmpty()) {
        auto &reg = Registry::instance();
        QMutexLocker lock(&reg.mutex);
        auto it = reg.stores.find(m_path);
        // The entry is erased only if it has expired, so a newer store already registered under
        // the same path is left in place.
        if (it != reg.stores.end() && it->expired())
            reg.stores.erase(it);
    }
}

void TableFile::unload()
{
    // Rows appended but not yet counted are counted before closing, so the header covers them.
    if (m_fd >= 0 && m_loaded && m_counted != m_rowCount) {
        try {
            countAppendedRows();
        } catch (const EngineError &) {
            // Left uncounted: the rows are an append that never finished.
        }
    }
    if (!m_path.isEmpty() && m_fd >= 0) {
        // What was remembered at the opening holds only while the files are
        // as they were then: a write since (here or by another program)
        // means the next opening reads the rows through again.
        CheckedTables::Entry now;
        const bool stamped = m_loaded && stampOf(m_fd, now.table) && (!m_memo || stampOf(m_memo->fd, now.memo));
        auto &c = CheckedTables::instance();
        QMutexLocker lock(&c.mutex);
        auto it = c.entries.find(m_path);
        // The remembered check is dropped if the store is not loaded, cannot be stamped, or no
        // longer matches the remembered stamps.
        if (it != c.entries.end() && (!stamped || !(it->table == now.table) || !(it->memo == now.memo)))
            c.entries.erase(it);
    }
    m_loaded = false;
    m_indexes.clear();
    m_indexesBuilt = false;
    // The mapping and any remembered rows go before the descriptor is closed; a pending write is
    // synced first if m_dirty is set.
    if (m_map)
        ::munmap(m_map, size_t(m_mapSize));
    m_map = nullptr;
    m_base = nullptr;
    m_mapSize = 0;
    m_baseRows = 0;
    m_extra.clear();
    m_deleted.clear();
    m_deletedCount = 0;
    m_memo.reset();
    if (m_fd >= 0) {
        if (m_dirty)
            syncFileData(m_fd);
        ::close(m_fd);
    }
    m_fd = -1;
    m_dirty = false;
}

// Opens and locks the table file.  The lock comes first: the leftovers of an
// interrupted pack are only looked at by the one who holds the table, so a
// pack running in another process is never disturbed.  Recovery needs the
// exclusive lock even for a shared open; the file is opened afresh after it.
int TableFile::openLocked()
{
    const QByteArray native = QFile::encodeName(m_path);
    for (int attempt = 0;; ++attempt) {
        int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        m_readOnly = false;
        // Without write permission, or on a read-only file system, the file is opened for reading
        // and the store becomes read-only.
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            m_readOnly = true;
        }
        if (fd < 0)
            throw EngineError(
                QStringLiteral("无法打开数据表 %1：%2").arg(QDir::toNativeSeparators(m_path), sysError()));
        // LOCK_NB makes a lock held elsewhere fail at once with TableBusyError instead of waiting.
        if (::flock(fd, (m_exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd);
            throw TableBusyError(QStringLiteral("数据表 %1 正被其他程序使用").arg(m_name));
        }
        // Read-only opens never recover, and the second attempt (after a recovery) returns without
        // looking for leftovers again.
        if (attempt > 0 || m_readOnly || !packLeftoversExist(m_path))
            return fd;
        // A shared opener must upgrade to the exclusive lock before recovering; if another holder
        // blocks that, the open fails as busy.
        if (!m_exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw TableBusyError(QStringLiteral("数据表 %1 正被其他程序使用").arg(m_name));
        }
        // Closing releases the lock, and the next pass of the loop opens the repaired file afresh.
        recoverInterruptedPack(m_path);
        ::close(fd);
    }
}

void TableFile::load(int lockedFd, const std::vector<bool> *knownDeleted)
{
    // A caller may pass a descriptor it has already opened and locked; otherwise openLocked
    // provides one.
    m_fd = lockedFd >= 0 ? lockedFd : openLocked();
    try {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            throw EngineError(QStringLiteral("无法读取数据表 %1：%2").arg(m_name, sysError()));
        const qint64 size = st.st_size;
        auto damaged = [&](const QString &why) {
            return EngineError(QStringLiteral("数据表 %1 已损坏或不是 dBASE 数据表：%2").arg(m_name, why));
        };
        // 33 bytes is the 32-byte main header plus at least one byte.
        if (size < 32 + 1)
            throw damaged(QStringLiteral("文件太短"));
        // MAP_PRIVATE means changes to the mapping never reach the file, so writes go to the file
        // through pwriteAll and are copied into the mapping afterwards.
        m_map = static_cast<char *>(::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE, m_fd, 0));
        if (m_map == MAP_FAILED) {
            m_map = nullptr;
            throw EngineError(QStringLiteral("无法读取数据表 %1：%2").arg(m_name, sysError()));
        }
        m_mapSize = size;
        const char *h = m_map;
        m_version = uchar(h[0]);
        if (m_version != 0x03 && m_version != 0x83 && m_version != 0x8B)
            throw damaged(QStringLiteral("不支持的版本字节 0x%1").arg(m_version, 2, 16, QLatin1Char('0')));
        const quint32 headerCount = le32(h + 4);
        m_headerLength = le16(h + 8);
        const int recLen = le16(h + 10);
        m_langDriver = uchar(h[29]);
        // The header must hold the 32-byte main header, at least one 32-byte field descriptor and
        // the terminating byte: 65 bytes or more.
        if (m_headerLength < 32 + 32 + 1 || m_headerLength > size)
            throw damaged(QStringLiteral("文件头长度 %1 与文件不符").arg(m_headerLength));
        if (recLen < 2)
            throw damaged(QStringLiteral("记录长度 %1 不正确").arg(recLen));

        Schema schema;
        bool hasMemo = false;
        // Descriptors are read 32 bytes at a time from offset 32 until the 0x0D byte or the end of
        // the header. The name takes up to 11 bytes and ends at a NUL; the type letter is
        // upper-cased.
        for (int pos = 32; pos + 32 <= m_headerLength && h[pos] != 0x0D; pos += 32) {
            const char *d = h + pos;
            FieldDef f;
            int nameLen = 0;
            while (nameLen < 11 && d[nameLen] != '\0')
                ++nameLen;
            f.name = QString::fromLatin1(d, nameLen).trimmed();
            f.type = char(QChar::fromLatin1(d[11]).toUpper().toLatin1());
            f.width = uchar(d[16]);
            f.decimals = uchar(d[17]);
            if (f.name.isEmpty())
                throw damaged(QStringLiteral("有一个字段没有名称"));
            switch (f.type) {
            case 'C': f.decimals = 0; break;
            case 'N':
            case 'F':
                // Numeric fields may be at most 32 wide, with fewer decimals than width; a width
                // of 5 allows 0 to 4 decimals.
                if (f.width > 32 || f.decimals >= f.width)
                    throw damaged(QStringLiteral("字段 %1 的宽度 %2 与小数位数 %3 不符")
                                      .arg(f.name)
                                      .arg(f.width)
                                      .arg(f.decimals));
                break;
            case 'D':
                if (f.width != 8)
                    throw damaged(QStringLiteral("日期字段 %1 的宽度为 %2（应为 8）").arg(f.name).arg(f.width));
                break;
            case 'M': hasMemo = true; break;
            case 'L': break;
            default: throw damaged(QStringLiteral("字段 %1 的类型“%2”不受支持").arg(f.name, QChar::fromLatin1(f.type)));
            }
            if (f.width < 1)
                throw damaged(QStringLiteral("字段 %1 的宽度为 0").arg(f.name));
            f.kind = FieldDef::kindFor(f.type, f.width, f.decimals);
            schema.fields.append(f);
        }
        if (schema.fields.isEmpty())
            throw damaged(QStringLiteral("没有字段"));
        schema.layout();
        // The header's record length may exceed the sum of the field widths; the schema adopts the
        // header's value so rows are stepped correctly while field offsets stay as layout computed
        // them.
        if (schema.recordLength > recLen)
            throw damaged(QStringLiteral("各字段每条记录共需 %1 个字节，文件头却记为 %2 个")
                              .arg(schema.recordLength)
                              .arg(recLen));
        schema.recordLength = recLen;
        m_schema = schema;
        m_header = QByteArray(h, m_headerLength);

        // Rows.  The header's count says which rows exist.  Bytes past the
        // counted rows are an append that never finished (a row with or
        // without its end mark, a row cut off): no damage, they are not
        // read and the next write drops them.  Rows missing against the
        // count mean records are lost: the table is refused (or, when
        // salvaging, noted).  Opened to be cut back, the table holds the
        // rows asked for, and only those must be there.
        const qint64 body = size - m_headerLength;
        // Example: header 100 bytes, recLen 50 and file size 1276 give body 1176, fileRows 23 and
        // rest 26. With a header count of 23, rows is 23 and the 26 trailing bytes are a leftover;
        // with a count of 25, two rows are missing and fault is raised.
        const qint64 fileRows = body / recLen;
        const qint64 rest = body % recLen;
        const qint64 wanted = m_cutAt >= 0 ? qint64(m_cutAt) : qint64(headerCount);
        const qint64 rows = qMin<qint64>(fileRows, wanted);
        // Row numbers must fit in int with room to spare.
        if (rows > 0x7FFFFFF0)
            throw damaged(QStringLiteral("记录太多"));
        // Outside salvage mode a fault throws TableDamagedError; in salvage mode it becomes a
        // warning and loading continues.
        auto fault = [&](const QString &why) {
            if (!m_salvage)
                throw TableDamagedError(m_name, why);
            m_warnings << why;
        };
        if (rows < wanted) {
            QString why = m_cutAt >= 0 ? QStringLiteral("保存前有 %1 条记录，文件中只有 %2 条")
                                       : QStringLiteral("文件头记有 %1 条记录，文件中只有 %2 条");
            why = why.arg(wanted).arg(rows);
            if (rest > 0)
                why += QStringLiteral("，其后的一条不完整（只有 %1 个字节，应为 %2 个）")
                           .arg(h[size - 1] == 0x1A ? rest - 1 : rest)
                           .arg(recLen);
            fault(why);
        }
        const qint64 tail = size - m_headerLength - rows * recLen;
        // A single 0x1A after the rows is the normal end. Any other bytes there mark an unfinished
        // append that dropUncountedTail removes before the next write.
        m_tail = tail > 1 || (tail == 1 && h[size - 1] != 0x1A);
        if (m_tail && m_cutAt < 0)
            m_warnings << QStringLiteral(
                              "数据表 %1：第 %2 条记录之后有一次未完成的追加留下的 %3 个字节，不是记录，下次写入时去掉")
                              .arg(m_name)
                              .arg(rows)
                              .arg(tail);
        m_base = m_map + m_headerLength;
        m_baseRows = int(rows);
        m_rowCount = int(rows);
        // If an open for cutting asks for more rows than the header counts, m_counted stays below
        // m_rowCount, and the next count writes the header.
        m_counted = int(qMin<qint64>(headerCount, rows));

        // Nothing is written through a link: a rewrite would change a file
        // outside the data folder, or one that somebody else also uses.
        try {
            refuseLinkedTable(m_openedAs, m_name, QStringLiteral("写入"));
        } catch (const EngineError &e) {
            // A table reached through a link is loaded read-only, and ensureWritable throws the
            // stored message.
            m_readOnly = true;
            m_linked = e.message();
        }
        if (hasMemo) {
            const QString memoPath = memoPathFor(m_path);
            // A missing memo file is fatal. When the table is a symbolic link, the message names
            // the link target's folder, because the memo file is looked for next to the resolved
            // path.
            if (!QFile::exists(memoPath)) {
                const QFileInfo named(m_openedAs);
                if (named.isSymLink())
                    throw EngineError(
                        QStringLiteral("数据表 %1 是指向 %2 的符号链接，链接所指的文件夹 %3 中没有它的备注文件 %4。\n"
                                       "请把链接换成数据表文件本身，并把备注文件放在它旁边。")
                            .arg(m_name, QDir::toNativeSeparators(named.symLinkTarget()),
                                 QDir::toNativeSeparators(QFileInfo(memoPath).absolutePath()),
                                 QFileInfo(memoPath).fileName()));
                throw EngineError(
                    QStringLiteral("缺少数据表 %2 的备注文件 %1").arg(QFileInfo(memoPath).fileName(), m_name));
            }
            m_memo = std::make_unique<MemoFile>();
            m_memo->tableName = m_name;
            // The memo file is opened read-only whenever the table is read-only.
            m_memo->openFile(memoPath, m_readOnly, m_version == 0x8B);
        }
        prepareIndexes();
        std::vector<bool> recalled;
        // Remembered marks are used only for ordinary opens, never when salvaging or cutting back.
        if (!knownDeleted && !m_salvage && m_cutAt < 0 && recallChecked(recalled))
            knownDeleted = &recalled; // read through earlier in this run, unchanged since
        // Marks of the wrong length are ignored and the rows are scanned.
        if (knownDeleted && knownDeleted->size() == size_t(rows)) {
            // A table this process has just written or checked: its marks are known.
            m_deleted = *knownDeleted;
            m_deletedCount = int(std::count(m_deleted.begin(), m_deleted.end(), true));
        } else {
            scanRows(fault);
            if (!m_salvage && m_cutAt < 0)
                rememberChecked();
        }
        m_loaded = true;
    } catch (...) {
        // Any failure unmaps and closes, so a store that failed to load never holds a lock or a
        // mapping.
        unload();
        throw;
    }
}

QByteArrayView TableFile::fieldText(const char *record, int field) const
{
    const FieldDef &f = m_schema.fields[field];
    const char *p = record + f.offset;
    int n = f.width;
    // Only trailing blanks and NULs are removed; leading blanks stay. Example: width 6 holding
    // "AB" followed by two blanks and two NULs yields "AB".
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return QByteArrayView(p, n);
}

// One pass over the rows, read in pieces with pread so the table is not kept
// in memory: the deletion marks, and with memos every memo pointer, which must
// name a block inside the memo file; the memo file must hold together too:
// its header fits the file, and the last memo ends inside it.
void TableFile::scanRows(const std::function<void(const QString &)> &fault)
{
    // The rows are read from the file with pread rather than through the mapping. Indexes are
    // rebuilt in the same pass, so they are complete when the scan ends.
    for (const auto &idx : m_indexes)
        idx->clear();
    m_deleted.assign(size_t(m_rowCount), false);
    m_deletedCount = 0;
    const QString memoName = m_memo ? QFileInfo(m_memo->path).fileName() : QString();
    // A header naming blocks past the end is what a roll-back puts right.
    if (m_memo && !m_memo->headerFault.isEmpty() && !(m_cutAt >= 0 && m_memo->headerAhead))
        fault(QStringLiteral("备注文件 %1：%2").arg(memoName, m_memo->headerFault));
    QVector<int> memoFields;
    for (int f = 0; m_memo && f < m_schema.count(); ++f)
        if (m_schema.fields[f].kind == FieldKind::Memo)
            memoFields << f;
    const quint64 memoSize = m_memo ? m_memo->fileSize() : 0;
    // Block count rounds up. Example: a 1000-byte memo file with 512-byte blocks has 2 blocks, so
    // only block 1 is a valid pointer (block 0 means no memo).
    const quint64 blocks = m_memo ? (memoSize + m_memo->blockSize - 1) / m_memo->blockSize : 0;
    const int recLen = m_schema.recordLength;
    // Rows are read about 4 MiB at a time, with at least one row per read. Example: recLen 100
    // gives 41943 rows per read.
    const int perChunk = qMax(1, (4 << 20) / recLen);
    QByteArray buf, memoScratch;
    quint64 lastBlock = 0;
    int reported = 0;
    // Only the first five memo-pointer faults are reported one by one; the rest are summed after
    // the scan.
    auto report = [&](const QString &why) {
        if (++reported <= 5)
            fault(why);
    };
    for (int first = 0; first < m_rowCount; first += perChunk) {
        idle();
        const int n = qMin(perChunk, m_rowCount - first);
        buf.resize(qsizetype(n) * recLen);
        if (!readAllFd(m_fd, m_headerLength + qint64(first) * recLen, buf.data(), buf.size()))
            throw EngineError(QStringLiteral("无法读取数据表 %1：%2").arg(m_name, sysError()));
        for (int r = 0; r < n; ++r) {
            const char *rec = buf.constData() + qsizetype(r) * recLen;
            if (!m_indexes.empty())
                indexRow(rec, first + r);
            if (rec[0] == '*') {
                m_deleted[size_t(first) + size_t(r)] = true;
                ++m_deletedCount;
            }
            for (int f : memoFields) {
                const FieldDef &fd = m_schema.fields[f];
                const qint64 block = memoBlockStrict(rec + fd.offset, fd.width);
                if (block < 0)
                    report(QStringLiteral("第 %1 条记录：备注字段 %2 的内容是“%3”，不是块号")
                               .arg(first + r + 1)
                               .arg(fd.name, QString::fromLatin1(rec + fd.offset, fd.width).trimmed()));
                else if (block > 0 && quint64(block) >= blocks)
                    report(
                        QStringLiteral("第 %1 条记录：备注字段 %2 指向第 %3 块，超出了备注文件 %4 的末尾（共 %5 块）")
                            .arg(first + r + 1)
                            .arg(fd.name)
                            .arg(block)
                            .arg(memoName)
                            .arg(blocks));
                else if (block > 0) {
                    lastBlock = qMax(lastBlock, quint64(block));
                    // The text of a live record must be text: garbage
                    // blocks behind a sound header would be shown, and
                    // packed, as if they were the user's.
                    const qsizetype unreadable =
                        rec[0] == '*' ? qsizetype(-1) : m_memo->unreadableAt(quint32(block), memoScratch);
                    if (unreadable >= 0)
                        report(
                            QStringLiteral("第 %1 条记录：备注字段 %2（备注文件 %3 第 %4 块）从第 %5 个字节起不是文字")
                                .arg(first + r + 1)
                                .arg(fd.name, memoName)
                                .arg(block)
                                .arg(unreadable + 1));
                }
            }
        }
    }
    m_indexesBuilt = true;
    if (reported > 5)
        fault(QStringLiteral("另有 %1 个备注指针已损坏").arg(reported - 5));
    if (lastBlock == 0)
        return;
    // The memo stored last must end inside the file.
    const quint64 at = lastBlock * m_memo->blockSize;
    bool ends = false;
    if (m_memo->map && at < m_memo->mapSize) {
        const char *p = m_memo->map + at;
        const quint64 avail = m_memo->mapSize - at;
        if (m_memo->dbase4) {
            ends = avail >= 8 && uchar(p[0]) == 0xFF && uchar(p[1]) == 0xFF && p[2] == 0x08 && p[3] == 0x00
                   && le32(p + 4) >= 8 && le32(p + 4) <= avail;
        }
        if (!ends)
            ends = std::memchr(p, 0x1A, size_t(avail)) != nullptr;
    }
    if (!ends)
        fault(QStringLiteral("备注文件 %1：从第 %2 块开始的备注超出了文件末尾").arg(memoName).arg(lastBlock));
}

QByteArray TableFile::memoText(const char *record, int field) const
{
    const FieldDef &f = m_schema.fields[field];
    const quint32 block = memoBlock(record + f.offset, f.width);
    // Block 0 means the field holds no memo.
    if (block == 0)
        return {};
    if (isMemory())
        return block <= quint64(m_memMemos.size()) ? m_memMemos[qsizetype(block - 1)] : QByteArray();
    return m_memo ? m_memo->read(block) : QByteArray();
}

Value TableFile::fieldValue(const char *record, int field) const
{
    const FieldDef &f = m_schema.fields[field];
    switch (f.kind) {
    case FieldKind::Text: {
        QByteArrayView t = fieldText(record, field);
        // A blank text field reads as a null Value rather than an empty string.
        return t.isEmpty() ? Value() : Value::fromBytes(t.toByteArray());
    }
    case FieldKind::Float:
    case FieldKind::SmallInt:
    case FieldKind::Integer: {
        double d;
        // A number that does not parse reads as null.
        if (!parseNumber(record + f.offset, f.width, d))
            return Value();
        return Value::fromNumber(d);
    }
    case FieldKind::Date: {
        const char *p = record + f.offset;
        int y = 0, m = 0, dd = 0;
        // All 8 bytes must be digits, otherwise the value is null. Example: "20090315" gives year
        // 2009, month 3, day 15.
        for (int i = 0; i < 8; ++i)
            if (p[i] < '0' || p[i] > '9')
                return Value();
        y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
        m = (p[4] - '0') * 10 + (p[5] - '0');
        dd = (p[6] - '0') * 10 + (p[7] - '0');
        return Value::fromDate(QDate(y, m, dd));
    }
    case FieldKind::Logical: {
        char c = record[f.offset];
        // Only T, t, Y and y read as true and F, f, N and n as false; any other byte, such as '?',
        // is null.
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return Value::fromBool(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return Value::fromBool(false);
        return Value();
    }
    case FieldKind::Memo: {
        QByteArray t = memoText(record, field);
        return t.isEmpty() ? Value() : Value::fromBytes(t);
    }
    }
    return Value();
}

void TableFile::ensureWritable() const
{
    // The link message is checked before the read-only one, so a linked table reports why it
    // cannot be written.
    if (!m_linked.isEmpty())
        throw EngineError(m_linked);
    if (m_readOnly)
        throw EngineError(QStringLiteral("数据表 %1 是只读的").arg(m_name));
}

void TableFile::pwriteAll(qint64 offset, const char *data, qsizetype size)
{
    // m_dirty is set before writing, so a later sync flushes even a partial write.
    m_dirty = true;
    try {
        writeAllFd(m_fd, offset, data, size, QStringLiteral("数据表 ") + m_name);
    } catch (...) {
        // Clearing m_loaded also makes unload skip counting appended rows and drop the remembered
        // check for this file.
        m_loaded = false; // part of it may be on disk: read the file through next time
        throw;
    }
}

char *TableFile::mutableRow(int i)
{
    // Rows below m_baseRows live in the mapping; later rows live in m_extra at offset (i -
    // m_baseRows) * recordLength.
    return i < m_baseRows ? m_base + qsizetype(i) * m_schema.recordLength
                          : m_extra.data() + qsizetype(i - m_baseRows) * m_schema.recordLength;
}

QByteArray TableFile::encodeMemos(QByteArray &record, const QHash<int, QByteArray> &memos)
{
    // Each memo given is written as a new block. An empty value stores block 0, which leaves the
    // cell blank.
    for (auto it = memos.cbegin(); it != memos.cend(); ++it) {
        const FieldDef &f = m_schema.fields[it.key()];
        quint32 block = 0;
        if (!it.value().isEmpty()) {
            if (isMemory()) {
                m_memMemos.append(it.value());
                block = quint32(m_memMemos.size());
            } else {
                if (!m_memo)
                    throw EngineError(QStringLiteral("数据表 %1 没有备注文件").arg(m_name));
                block = m_memo->write(it.value());
            }
        }
        // The block number is right-aligned in blanks. Example: width 10 and block 57 give 8
        // blanks followed by "57"; a number wider than the field throws.
        QByteArray num = block ? QByteArray::number(block) : QByteArray();
        QByteArray cell(f.width, ' ');
        if (num.size() > f.width)
            throw EngineError(QStringLiteral("数据表 %2 的字段 %1 的备注块号过大").arg(f.name, m_name));
        std::memcpy(cell.data() + (f.width - num.size()), num.constData(), size_t(num.size()));
        std::memcpy(record.data() + f.offset, cell.constData(), size_t(f.width));
    }
    return record;
}

void TableFile::writeHeaderCount()
{
    char head[8];
    const QDate today = QDate::currentDate();
    head[0] = char(m_version);
    // The first 8 bytes hold the version byte, the date as year − 1900 (kept between 0 and 255),
    // month and day, then the row count. m_header is updated to match the file.
    head[1] = char(qBound(0, today.year() - 1900, 255));
    head[2] = char(today.month());
    head[3] = char(today.day());
    put32(head + 4, quint32(m_rowCount));
    pwriteAll(0, head, 8);
    std::memcpy(m_header.data(), head, 8);
}

void TableFile::dropUncountedTail()
{
    if (!m_tail)
        return;
    // Everything after the current rows is cut, and a single end mark is written, so no new data
    // lands next to leftovers.
    const qint64 end = m_headerLength + qint64(m_rowCount) * m_schema.recordLength;
    if (!truncateFd(m_fd, end))
        throw EngineError(QStringLiteral("无法写入数据表 %1：%2").arg(m_name, sysError()));
    m_dirty = true;
    pwriteAll(end, "\x1A", 1);
    m_tail = false;
}

// The rows appended since the header last counted, and their memo blocks,
// are made durable first; only then does the count name them.
void TableFile::countAppendedRows()
{
    // Memo blocks are committed even when there are no rows to count.
    if (isMemory())
        return;
    if (m_memo)
        m_memo->commitBlocks();
    if (m_counted == m_rowCount)
        return;
    ensureWritable();
    // The row bytes are synced before the header names them, so the count never covers rows that
    // are not yet stored.
    if (syncFileData(m_fd) != 0)
        throw EngineError(QStringLiteral("无法写入数据表 %1：%2").arg(m_name, sysError()));
    writeHeaderCount();
    m_counted = m_rowCount;
}

void TableFile::writeRow(int i, QByteArray record, const QHash<int, QByteArray> &memos)
{
    // The record is passed by value, so encodeMemos changes this copy and not the caller's.
    Q_ASSERT(i >= 0 && i < m_rowCount && record.size() == m_schema.recordLength);
    if (!isMemory())
        ensureWritable();
    // A row written back as it is costs no write (a list renumbered with the
    // numbers it has).
    if (memos.isEmpty() && std::memcmp(row(i), record.constData(), size_t(record.size())) == 0)
        return;
    if (!isMemory())
        dropUncountedTail();
    encodeMemos(record, memos);
    if (m_memo && !memos.isEmpty())
        m_memo->commitBlocks();
    // Keys are read before the write: the mapped row may show the file's
    // new bytes as soon as they are written.
    bool rekey = false;
    // The index needs updating only when indexes are built and an indexed field's trimmed text
    // changes; indexes that are not built yet are filled later from the rows.
    for (const auto &idx : m_indexes) {
        const QByteArrayView was = fieldText(row(i), idx->field), now = fieldText(record.constData(), idx->field);
        rekey = rekey
                || (m_indexesBuilt
                    && (was.size() != now.size() || std::memcmp(was.data(), now.data(), size_t(was.size())) != 0));
    }
    if (rekey)
        unindexRow(row(i), i);
    if (!isMemory()) {
        try {
            pwriteAll(m_headerLength + qint64(i) * m_schema.recordLength, record.constData(), record.size());
        } catch (...) {
            // If the file write fails, the old keys go back into the index, because the in-memory
            // row was not touched.
            if (rekey)
                indexRow(row(i), i);
            throw;
        }
    }
    // The deletion mark follows the record's first byte, and m_memberGen changes only when the
    // mark itself changes.
    if (isDeleted(i) != (record[0] == '*')) {
        ++m_memberGen;
        setDeletedMark(i, record[0] == '*');
    }
    // The in-memory copy is updated only after the file write has succeeded, keeping both the
    // same.
    std::memcpy(mutableRow(i), record.constData(), size_t(record.size()));
    if (rekey)
        indexRow(row(i), i);
    ++m_dataGen;
}

int TableFile::appendRow(QByteArray record, const QHash<int, QByteArray> &memos, bool countNow)
{
    Q_ASSERT(record.size() == m_schema.recordLength);
    if (!isMemory())
        ensureWritable();
    // The limit keeps row numbers within int, matching the limit load enforces.
    if (m_rowCount >= 0x7FFFFFF0)
        throw EngineError(QStringLiteral("数据表 %1 已满").arg(m_name));
    if (record.constData()[0] != ' ')
        record[0] = ' '; // (only then: writing would copy a shared buffer)
    if (!isMemory())
        dropUncountedTail();
    encodeMemos(record, memos);
    if (!isMemory()) {
        // The row and a new end mark are written at the end of the current rows, over the old end
        // mark.
        QByteArray out = record;
        out.append('\x1A');
        const qint64 end = m_headerLength + qint64(m_rowCount) * m_schema.recordLength;
        try {
            pwriteAll(end, out.constData(), out.size());
        } catch (const EngineError &) {
            // A write that died part way (a full disk) leaves no cut row
            // behind: the end is put back.
            try {
                if (truncateFd(m_fd, end))
                    writeAllFd(m_fd, end, "\x1A", 1, m_name);
            } catch (const EngineError &) {
                // The error below is what the caller hears; the cut row is not counted.
            }
            throw;
        }
    }
    // m_extra holds every appended row. The header counts the row only in countAppendedRows, which
    // runs now if countNow is set, or later in sync or unload.
    m_extra.append(record);
    m_deleted.push_back(false);
    ++m_rowCount;
    if (m_indexesBuilt)
        indexRow(row(m_rowCount - 1), m_rowCount - 1);
    if (countNow)
        countAppendedRows();
    ++m_dataGen;
    ++m_memberGen;
    return m_rowCount - 1;
}

void TableFile::setDeleted(int i, bool deleted)
{
    Q_ASSERT(i >= 0 && i < m_rowCount);
    if (!isMemory())
        ensureWritable();
    // Only the first byte of the row is written; the other bytes stay as they are.
    const char flag = deleted ? '*' : ' ';
    if (!isMemory()) {
        dropUncountedTail();
        pwriteAll(m_headerLength + qint64(i) * m_schema.recordLength, &flag, 1);
    }
    mutableRow(i)[0] = flag;
    setDeletedMark(i, deleted);
    ++m_dataGen;
    ++m_memberGen;
}

void TableFile::reserveRows(int rows)
{
    if (rows <= 0)
        return;
    // Only space is reserved; m_rowCount does not change.
    m_extra.reserve(m_extra.size() + qsizetype(rows) * m_schema.recordLength);
    m_deleted.reserve(m_deleted.size() + size_t(rows));
}

void TableFile::setDeletedMark(int i, bool deleted)
{
    // Setting a mark to its current value leaves m_deletedCount unchanged.
    if (m_deleted[size_t(i)] == deleted)
        return;
    m_deleted[size_t(i)] = deleted;
    m_deletedCount += deleted ? 1 : -1;
}

void TableFile::sync()
{
    // Appended rows are counted first; the table and memo data are then flushed only if something
    // was written.
    countAppendedRows();
    if (m_fd >= 0 && m_dirty) {
        syncFileData(m_fd);
        if (m_memo)
            syncFileData(m_memo->fd);
        m_dirty = false;
    }
}

TableFile::Extent TableFile::extent() const
{
    Extent e;
    e.rows = m_rowCount;
    // memoLength is -1 when there is no memo file, and cutTo then leaves memo files alone.
    e.memoLength = m_memo ? qint64(m_memo->fileSize()) : -1;
    return e;
}

void TableFile::cutTo(const Extent &e)
{
    if (isMemory())
        return;
    ensureWritable();
    // Cutting can only remove rows. Example: asking for 12 rows when 10 exist throws.
    if (e.rows > m_rowCount)
        throw EngineError(
            QStringLiteral("数据表 %1 中只有 %2 条记录，比保存前的 %3 条还少").arg(m_name).arg(m_rowCount).arg(e.rows));
    const int recLen = m_schema.recordLength;
    // Example: header 100, recLen 50 and e.rows 10 cut the file at 600 and write the end mark
    // there.
    const qint64 end = m_headerLength + qint64(e.rows) * recLen;
    if (!truncateFd(m_fd, end))
        throw EngineError(QStringLiteral("无法写入数据表 %1：%2").arg(m_name, sysError()));
    m_dirty = true;
    pwriteAll(end, "\x1A", 1);
    m_tail = false;
    if (e.rows < m_rowCount) {
        // A cut inside the mapped rows shrinks m_baseRows and empties m_extra; otherwise m_extra
        // is only shortened.
        if (e.rows <= m_baseRows) {
            m_extra.clear();
            m_baseRows = e.rows;
        } else {
            m_extra.truncate(qsizetype(e.rows - m_baseRows) * recLen);
        }
        m_deletedCount -= int(std::count(m_deleted.begin() + e.rows, m_deleted.end(), true));
        m_deleted.resize(size_t(e.rows));
        m_rowCount = e.rows;
        // Indexes are cleared and rebuilt on the next lookup, because their chains may name
        // removed rows.
        for (const auto &idx : m_indexes)
            idx->clear();
        m_indexesBuilt = false;
        ++m_dataGen;
        ++m_memberGen;
    }
    writeHeaderCount();
    m_counted = m_rowCount;
    if (m_memo && e.memoLength >= 0)
        m_memo->cutTo(quint64(e.memoLength));
}

void TableFile::releaseRows(int first, int end) const
{
    // The range is limited to the mapped rows and widened to whole pages. Example with 4096-byte
    // pages: bytes 5000 to 9000 become pages 4096 to 12288, which the kernel may drop and read
    // again from the file.
    end = qMin(end, m_baseRows);
    if (!m_base || first < 0 || end <= first)
        return;
    // Safe on the private mapping: every change made to it is in the file too.
    static const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
    const quintptr from = quintptr(m_base + qsizetype(first) * m_schema.recordLength) & ~(page - 1);
    const quintptr to = (quintptr(m_base + qsizetype(end) * m_schema.recordLength) + page - 1) & ~(page - 1);
    if (to > from) // NOLINTNEXTLINE(performance-no-int-to-ptr): the page bounds are computed as integers
        ::madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_DONTNEED);
}

void TableFile::createFile(const QString &path, const QVector<FieldDef> &fields, unsigned char languageDriver)
{
    // Field names must be 1 to 10 characters, and widths are checked by type; D, M and L get fixed
    // widths of 8, 10 and 1.
    if (fields.isEmpty() || fields.size() > 255)
        throw EngineError(QStringLiteral("数据表须有 1 到 255 个字段"));
    if (QFile::exists(path))
        throw EngineError(QStringLiteral("数据表 %1 已经存在").arg(path));
    bool hasMemo = false;
    // recLen starts at 1 for the deletion flag. Example: fields C10 and N8.2 give a record length
    // of 19 and a header of 32 + 64 + 1 = 97 bytes.
    int recLen = 1;
    QByteArray desc;
    for (const FieldDef &f : fields) {
        QByteArray d(32, '\0');
        QByteArray name = f.name.toLatin1().left(10);
        if (name.isEmpty() || f.name.size() > 10)
            throw EngineError(QStringLiteral("字段名“%1”须为 1 到 10 个字符").arg(f.name));
        std::memcpy(d.data(), name.constData(), size_t(name.size()));
        d[11] = f.type;
        int width = f.width, dec = f.decimals;
        switch (f.type) {
        case 'C':
            if (width < 1 || width > 254)
                throw EngineError(QStringLiteral("文本字段 %1 的宽度须为 1 到 254").arg(f.name));
            dec = 0;
            break;
        case 'N':
        case 'F':
            if (width < 1 || width > 20 || dec < 0 || dec >= width)
                throw EngineError(QStringLiteral("数值字段 %1 的宽度或小数位数不正确").arg(f.name));
            break;
        case 'D':
            width = 8;
            dec = 0;
            break;
        case 'M':
            width = 10;
            dec = 0;
            hasMemo = true;
            break;
        case 'L':
            width = 1;
            dec = 0;
            break;
        default: throw EngineError(QStringLiteral("字段 %1 的类型不受支持").arg(f.name));
        }
        d[16] = char(width);
        d[17] = char(dec);
        desc.append(d);
        recLen += width;
    }
    if (recLen > 65535)
        throw EngineError(QStringLiteral("%1 的每条记录将超过允许的长度").arg(path));
    const int headerLen = 32 + int(desc.size()) + 1;
    QByteArray out(32, '\0');
    const QDate today = QDate::currentDate();
    out[0] = char(hasMemo ? 0x83 : 0x03);
    out[1] = char(today.year() - 1900);
    out[2] = char(today.month());
    out[3] = char(today.day());
    put32(out.data() + 4, 0);
    put16(out.data() + 8, quint16(headerLen));
    put16(out.data() + 10, quint16(recLen));
    out[29] = char(languageDriver);
    out.append(desc);
    out.append('\x0D');
    out.append('\x1A');
    // The memo file is created first, next to the table, with the same base name and the .dbt
    // extension.
    if (hasMemo) {
        QFileInfo fi(path);
        MemoFile::createEmpty(fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".dbt"),
                              false);
    }
    QString why;
    if (!writeNewFile(path, out, false, false, &why))
        throw EngineError(QStringLiteral("无法创建数据表 %1：%2").arg(path, why));
}

} // namespace db
