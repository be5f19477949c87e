/*
 * Finds, numbers, re-keys and deletes records across the record table and its four sub-tables,
 * working directly on the shared table files of one store. RecordTables opens the five files of a
 * store; rowsOf and KeyBook walk their live rows in pages through forEachLiveRow. Each multi-row
 * change runs under a RecordJournal: entries are named first, begin() writes and syncs the
 * journal, the rows are written, and finish() syncs the tables and removes it. If the operation
 * fails, rollBack() or the journal's destructor undoes it. After a crash, recoverRecordJournal
 * replays the same undo from the file on the next open.
 */
#include "records.h"
#include "base/text.h"
#include "db/expr.h"

#include "data/dm.h"
#include "data/schema.h"
#include "db/database.h"
#include "db/error.h"
#include "db/fileio.h"
#include "db/folder.h"
#include "db/gbk.h"
#include "db/recordcodec.h"
#include "db/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Example: "O'Neil" becomes "O''Neil"; the text is not otherwise changed, so the caller adds the
// enclosing quotes.
QString EscapeSqlQuotes(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

namespace data {

namespace {

using base::errorText;

// Keys come from the record table and its sub-tables; only exactly ten ASCII digits count as a
// numbered key, so blank or odd keys never reach KeyBook's year totals.
bool isTenDigitKey(QByteArrayView s) { return s.size() == 10 && base::isAsciiDigits(s); }

QString text(db::Dataset &ds, const QString &field) { return ds.fieldByName(field).asString().trimmed(); }

} // namespace

// Reads the current row's fields by name, so the dataset must carry both ITEM_4 and ITEM_DQDM.
RecordId recordIdOf(db::Dataset &row)
{
    if (!row.isActive() || row.isEmpty())
        return {};
    return {text(row, kKeyField), text(row, kRegionField)};
}

QString SubTable::file(Store store) const { return store == Store::Main ? fileName : stagingFileName(exchangeName); }

// Built once on first call; the order here sets the order of RecordTables::all() after the record
// table, and so the index of each list returned by rowsOf.
const QList<SubTable> &subTables()
{
    static const QList<SubTable> tables = {
        {QStringLiteral("CGWCDW"), file::cgwcdw, QStringLiteral("ITEM_176")},
        {QStringLiteral("CGWCR"), file::cgwcr, QStringLiteral("ITEM_187")},
        {QStringLiteral("JDWYHMD"), file::jdwyhmd, QStringLiteral("ITEM_190")},
        {QStringLiteral("ZLQK"), file::zlqk, QStringLiteral("ITEM_NO")},
    };
    return tables;
}

// Each table matches its exchange name, main file, staging file, or the main file without
// extension: "cgwcr", "CGWCR", "cgwcr.DBF" and the CGWCR staging file all give the CGWCR entry.
const SubTable *findSubTable(const QString &name)
{
    for (const SubTable &s : subTables()) {
        for (const QString &candidate :
             {s.exchangeName, s.fileName, s.file(Store::Staging), s.fileName.section(QLatin1Char('.'), 0, 0)})
            if (name.compare(candidate, Qt::CaseInsensitive) == 0)
                return &s;
    }
    return nullptr;
}

QString recordFile(Store store)
{
    return store == Store::Main ? QString(file::kjcg) : stagingFileName(QStringLiteral("KJCG"));
}

bool isStagingTable(const QString &file)
{
    if (file.compare(recordFile(Store::Staging), Qt::CaseInsensitive) == 0)
        return true;
    for (const SubTable &s : subTables())
        if (file.compare(s.file(Store::Staging), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The empty table is built in a temporary folder with the schema of `file`, then handed to
// replaceTableFile in one step. If the folder cannot be made, the staging table is left untouched.
void emptyStagingTable(const QString &folder, const QString &file)
{
    const QTemporaryDir made;
    if (!made.isValid())
        throw db::EngineError(QStringLiteral("无法创建临时文件夹：%1").arg(made.errorString()));
    const QString empty = made.filePath(QFileInfo(file).fileName());
    db::TableFile::createFile(empty, schemaFor(file).fields);
    db::replaceTableFile(folder, file, empty);
}

QString recordFilter(const QString &key, const QString &region)
{
    return db::equalsFilter(QStringLiteral("item_4"), key) + QStringLiteral(" and ")
           + db::equalsFilter(QStringLiteral("item_dqdm"), region);
}

// The `false` passed to TableFile::open is the same flag every table opening in this file uses.
TablePtr openTableFile(const QString &folder, const QString &name)
{
    return db::TableFile::open(db::resolveTablePath(folder, name), false);
}

QByteArray trimmedField(const db::TableFile &t, int row, int field)
{
    return t.fieldText(t.row(row), field).trimmed().toByteArray();
}

int fieldIndex(const db::TableFile &t, const QString &name)
{
    const int i = t.schema().indexOf(name);
    if (i < 0)
        throw db::EngineError(QStringLiteral("表%1中没有字段%2").arg(t.name(), name));
    return i;
}

// Rows are visited in pieces of 4096 and each piece is released once visited. Example: 10000 rows
// give pieces 0–4095, 4096–8191 and 8192–9999. Deleted rows are skipped but still counted in the
// walk.
void forEachLiveRow(const db::TableFile &t, const std::function<void(int)> &visit)
{
    constexpr int kPiece = 4096;
    const int rows = t.rowCount();
    for (int first = 0; first < rows; first += kPiece) {
        const int end = qMin(rows, first + kPiece);
        for (int r = first; r < end; ++r) {
            if (!t.isDeleted(r))
                visit(r);
        }
        t.releaseRows(first, end);
    }
}

// Opens the record table first and then each sub-table in subTables() order; a missing file throws
// from the constructor before any table is used.
RecordTables::RecordTables(const QString &folder, Store store)
    : m_folder(folder), m_store(store), m_record(openTableFile(folder, recordFile(store)))
{
    for (const SubTable &s : subTables())
        m_subs << openTableFile(folder, s.file(store));
}

QList<db::TableFile *> RecordTables::all() const
{
    QList<db::TableFile *> out{m_record.get()};
    for (const TablePtr &t : m_subs)
        out << t.get();
    return out;
}

// Returns one list per table of all(), even when empty, so index 0 is always the record table and
// index i+1 the sub-table i. Callers rely on this pairing.
QList<QList<int>> RecordTables::rowsOf(const QByteArray &key, const QByteArray &region) const
{
    QList<QList<int>> out;
    for (db::TableFile *t : all()) {
        const int k = fieldIndex(*t, kKeyField), d = fieldIndex(*t, kRegionField);
        QList<int> rows;
        forEachLiveRow(*t, [&](int r) {
            if (t->fieldText(t->row(r), k).trimmed() == key && t->fieldText(t->row(r), d).trimmed() == region)
                rows << r;
        });
        out << rows;
    }
    return out;
}

// Every ten-digit key in all five tables counts, including rows of deleted records left in
// sub-tables. Example: keys 2023000007 and 2023000041 leave m_top["2023"] = 2023000041.
KeyBook::KeyBook(const RecordTables &tables)
{
    for (db::TableFile *t : tables.all()) {
        const int k = fieldIndex(*t, kKeyField);
        forEachLiveRow(*t, [&](int r) {
            const QByteArrayView key = t->fieldText(t->row(r), k).trimmed();
            if (!isTenDigitKey(key))
                return;
            const QByteArray year = key.first(4).toByteArray();
            const qint64 n = key.toLongLong();
            auto it = m_top.find(year);
            if (it == m_top.end())
                m_top.insert(year, n);
            else if (*it < n)
                *it = n;
        });
    }
}

// Three cases, in order: the year has keys, so the next is top + 1; the year has none and
// `incoming` is a ten-digit key of that year, so it is kept; otherwise the year plus "000001".
// Example: top 2023000041 gives 2023000042. Top 2023999999 gives 2024000000, which fails the
// prefix check and throws.
QByteArray KeyBook::take(const QByteArray &year, const QByteArray &incoming)
{
    if (!base::isYear(QString::fromLatin1(year)))
        throw db::EngineError(QStringLiteral("“%1”不是四位数字的年份").arg(QString::fromLatin1(year)));
    QByteArray key;
    if (auto it = m_top.constFind(year); it != m_top.constEnd())
        key = QByteArray::number(*it + 1);
    else if (isTenDigitKey(incoming) && incoming.startsWith(year))
        key = incoming;
    else
        key = year + "000001";
    if (!key.startsWith(year))
        throw db::EngineError(QStringLiteral("%1年的成果编号已经用完").arg(QString::fromLatin1(year)));
    // Recording the key taken means a second take() for the same year in one batch gets the
    // following number.
    m_top[year] = key.toLongLong();
    return key;
}

QString nextRecordKey(const QString &year, Store store)
{
    if (!base::isYear(year))
        throw db::EngineError(QStringLiteral("“%1”不是四位数字的年份").arg(year));
    return QString::fromLatin1(KeyBook(RecordTables(DataPath, store)).take(year.toLatin1()));
}

// ---- the record journal -------------------------------------------------

namespace {

// Recovery accepts either header, but begin() always writes version 2.
const QByteArray kJournalHead = "sorvel record journal 2";
// Written by earlier versions: 'a' names where the appended rows begin, and
// no memo length.
const QByteArray kJournalHeadV1 = "sorvel record journal 1";

// Runs at each journal step and before each row write so a test can stop the program between any
// two of them.
void callHook()
{
    if (recordWriteHook)
        recordWriteHook();
}

QString journalError(const QString &path, const QString &why)
{
    return QStringLiteral("无法写入数据文件夹中的%1：%2。请确认数据文件夹 %3 可以写入后再试。")
        .arg(QFileInfo(path).fileName(), why, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// Puts back what the entries name, table by table: cut back to the rows and
// memo length it had, rewritten rows given their old bytes, deletion marks
// cleared; then synced.  A table that cannot be put back is named in
// `problems` (its file in `failed`), and the others are still put back.
void undo(const QString &folder, const QList<RecordJournal::Entry> &entries, QStringList &problems, QStringList &failed)
{
    // Collects each file once, in first-named order, and keeps only its first 'a' extent, which is
    // the size before the operation.
    QStringList files;
    QHash<QString, db::TableFile::Extent> extents;
    for (const RecordJournal::Entry &e : entries) {
        if (!files.contains(e.file))
            files << e.file;
        if (e.kind == 'a' && !extents.contains(e.file))
            extents.insert(e.file, {e.row, e.memoLength});
    }
    for (const QString &file : std::as_const(files)) {
        try {
            const QString path = db::resolveTablePath(folder, file);
            const auto cut = extents.constFind(file);
            // A table to be cut back is opened with the row count to cut to, not the count its
            // header holds.
            const TablePtr t =
                cut != extents.cend() ? db::TableFile::openToCut(path, cut->rows) : db::TableFile::open(path, false);
            if (cut != extents.cend())
                t->cutTo(*cut);
            // Entries are walked from last to first. When a row was named twice, its earliest
            // saved bytes are written last and win. Rows past the cut no longer exist and are
            // skipped.
            for (qsizetype i = entries.size() - 1; i >= 0; --i) {
                const RecordJournal::Entry &e = entries[i];
                if (e.file != file || e.row >= t->rowCount())
                    continue;
                // Saved bytes of the wrong length are not written back, so a version 1 or damaged
                // entry cannot overwrite a row with short data.
                if (e.kind == 'w' && e.before.size() == t->schema().recordLength)
                    t->writeRow(e.row, e.before, {});
                else if (e.kind == 'd' && t->isDeleted(e.row))
                    t->setDeleted(e.row, false);
            }
            t->sync();
        } catch (const std::exception &x) {
            problems << errorText(x);
            failed << file;
        }
    }
}

} // namespace

WriteHook recordWriteHook = nullptr;

QString recordJournalPath(const QString &folder) { return QDir(folder).filePath(QStringLiteral("records.journal")); }

RecordJournal::RecordJournal(QString folder) : m_folder(std::move(folder)) {}

// m_begun is set only after the journal file is in place. A begin() that threw, or an operation
// already finished or rolled back, leaves nothing for the destructor to undo.
RecordJournal::~RecordJournal()
{
    // An operation that left by an exception without finishing is undone.
    if (m_begun) {
        try {
            rollBack();
        } catch (...) {}
    }
}

// Each table is noted once, by pointer. Its extent is taken only after a sync, so the cut point
// includes appends not yet counted.
void RecordJournal::appendsTo(db::TableFile &t)
{
    if (m_tables.contains(&t))
        return;
    // What the table holds must last before the journal can name it: rows
    // appended uncounted are counted (and synced) first.
    t.sync();
    const db::TableFile::Extent e = t.extent();
    // The 'a' entry reuses `row` for the table's row count and carries the memo length.
    m_entries.append({'a', t.name(), e.rows, {}, e.memoLength});
    m_tables << &t;
}

void RecordJournal::deletes(db::TableFile &t, int row)
{
    appendsTo(t);
    m_entries.append({'d', t.name(), row, {}});
}

void RecordJournal::rewrites(db::TableFile &t, int row)
{
    appendsTo(t);
    m_entries.append({'w', t.name(), row, QByteArray(t.row(row), t.schema().recordLength)});
}

// Entries are written one per line as kind, file and row, separated by tabs. A 'w' entry adds its
// old bytes in base64 and an 'a' entry adds its memo length. The last line is "end".
void RecordJournal::begin()
{
    QByteArray text = kJournalHead + '\n';
    for (const Entry &e : std::as_const(m_entries)) {
        text += e.kind;
        text += '\t' + e.file.toUtf8() + '\t' + QByteArray::number(e.row);
        if (e.kind == 'w')
            text += '\t' + e.before.toBase64();
        if (e.kind == 'a')
            text += '\t' + QByteArray::number(e.memoLength);
        text += '\n';
    }
    text += "end\n";
    // Written beside and renamed over: a journal already in place (a batch
    // naming more changes as it goes) is never seen half written.
    const QString path = recordJournalPath(m_folder);
    const QString next = path + QStringLiteral(".new");
    callHook();
    QString why;
    if (!db::writeNewFile(next, text, true, true, &why))
        throw db::EngineError(journalError(path, why));
    callHook();
    if (!db::renameFile(next, path))
        throw db::EngineError(journalError(path, db::sysError()));
    db::syncDir(m_folder);
    // Only now can the destructor or rollBack() undo anything; the rename and the folder sync made
    // the journal last.
    m_begun = true;
    callHook();
}

void RecordJournal::finish()
{
    if (!m_begun)
        return;
    // Tables are synced before the journal goes. A crash in between leaves a journal whose undo
    // puts back the finished operation.
    for (db::TableFile *t : std::as_const(m_tables))
        t->sync();
    callHook();
    db::removeFile(recordJournalPath(m_folder));
    db::syncDir(m_folder);
    m_begun = false;
}

void RecordJournal::rollBack()
{
    if (!m_begun)
        return;
    // Cleared before undoing, so an undo that throws is not retried by the destructor. The file
    // then stays for the next open.
    m_begun = false;
    QStringList problems, failed;
    undo(m_folder, m_entries, problems, failed);
    if (!problems.isEmpty()) {
        // The journal stays: the next open of the folder tries again.
        problems.removeDuplicates();
        throw db::EngineError(QStringLiteral("未能全部恢复原样（%1），下次打开数据时将再次恢复。")
                                  .arg(problems.join(QStringLiteral("；"))));
    }
    db::removeFile(recordJournalPath(m_folder));
    db::syncDir(m_folder);
}

JournalRecovery recoverRecordJournal(const QString &folder)
{
    JournalRecovery out;
    const QString path = recordJournalPath(folder);
    const QString next = path + QStringLiteral(".new");
    // A ".new" file never replaced the journal. Its begin() failed before any row write, so there
    // is nothing to undo from it.
    if (QFile::exists(next))
        db::removeFile(next); // never renamed: nothing was written after it
    QFile f(path);
    if (!f.exists())
        return out;
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (!f.open(QIODevice::ReadOnly))
        throw db::EngineError(
            QStringLiteral("无法读取数据文件夹 %1 中的%2：%3。请让管理员给本用户读写该文件的权限后再启动本程序。")
                .arg(shownFolder, QFileInfo(path).fileName(), f.errorString()));
    const QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // A journal is renamed into place only when whole; one without its end
    // line is not ours to trust, and nothing is put back from it.
    const bool whole = lines.size() >= 3 && (lines.first() == kJournalHead || lines.first() == kJournalHeadV1)
                       && lines.at(lines.size() - 2) == "end";
    if (whole) {
        QList<RecordJournal::Entry> entries;
        for (qsizetype i = 1; i < lines.size() - 2; ++i) {
            const QList<QByteArray> parts = lines[i].split('\t');
            // Malformed lines are skipped rather than failing the recovery; the other entries are
            // still undone.
            if (parts.size() < 3 || parts[0].size() != 1)
                continue;
            RecordJournal::Entry e{parts[0].at(0), QString::fromUtf8(parts[1]), parts[2].toInt(), {}};
            if (e.kind == 'w' && parts.size() > 3)
                e.before = QByteArray::fromBase64(parts[3]);
            // Version 1 'a' lines have no fourth field, so their memoLength stays -1.
            if (e.kind == 'a' && parts.size() > 3)
                e.memoLength = parts[3].toLongLong();
            entries << e;
        }
        QStringList problems, failed;
        undo(folder, entries, problems, failed);
        QStringList kept;
        // Failures of staging tables only report their files, which the start then empties. Any
        // other table's failure stops the start, with every such reason joined.
        for (qsizetype i = 0; i < failed.size(); ++i) {
            if (isStagingTable(failed[i]))
                out.stagingLost << failed[i];
            else
                kept << problems[i];
        }
        if (!kept.isEmpty())
            throw db::EngineError(QStringLiteral("数据文件夹 %1 中有一次未完成的保存，未能恢复原样：%2\n"
                                                 "程序没有启动，数据文件夹保持原样。请先把整个数据文件夹复制一份留底，"
                                                 "再请技术支持人员查看。")
                                      .arg(shownFolder, kept.join(QStringLiteral("；"))));
        out.rolledBack = true;
    }
    // ENOENT also counts as removed: the journal is already gone.
    if (db::removeFile(path) || errno == ENOENT) {
        db::syncDir(folder);
        return out;
    }
    // The folder cannot be written.  Put back once is enough: emptied, the
    // journal is never applied again (over what is saved later).
    const QString why = db::sysError();
    // A journal that was not whole was never applied, so leaving it in place cannot undo later
    // saves.
    if (!whole)
        return out;
    // The whole journal could not be removed, so it is emptied in place instead. An empty journal
    // has fewer than three lines, so the next recovery finds it not whole and undoes nothing.
    const int fd = db::createFile(path, true);
    if (fd < 0)
        throw db::EngineError(
            QStringLiteral("数据文件夹 %1 中有一次未完成的保存，已经恢复原样，但无法删除记录这次保存的文件 %2：%3。\n"
                           "它若留下，下次启动时会再次恢复，以后保存的数据将会丢失，所以程序没有启动。"
                           "请让管理员给本用户该文件夹的写入权限，或删除该文件，然后再启动本程序。")
                .arg(shownFolder, QFileInfo(path).fileName(), why));
    db::syncFile(fd);
    ::close(fd);
    out.note = QStringLiteral("数据文件夹 %1 中有一次未完成的保存，已经恢复原样；但该文件夹不能写入（%2），"
                              "新增、导入、删除成果等操作都将无法进行。请让管理员给本用户该文件夹的写入权限。")
                   .arg(shownFolder, why);
    return out;
}

// ---- writing rows -------------------------------------------------------

QList<int> appendRows(QList<Append> &rows, const std::function<void(int, int)> &progress)
{
    // Each table's extent is taken just before its first append in this call and is the point it
    // is cut back to on failure.
    QList<QPair<db::TableFile *, db::TableFile::Extent>> before;
    QList<int> out;
    try {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Append &a = rows[i];
            if (std::none_of(before.cbegin(), before.cend(), [&](const auto &b) { return b.first == a.table; }))
                before.append({a.table, a.table->extent()});
            callHook();
            // Appends are left uncounted, so the caller's later sync() or a journal's finish()
            // makes them last.
            const int r = a.table->appendRow(a.row.record, a.row.memos, false);
            out << r;
            const bool runEnds = i + 1 < rows.size() && rows[i + 1].table != a.table;
            // Example: 1200 rows for one table call progress at 500 and 1000. With a second table
            // starting at row 300, the call also comes at 300.
            if (progress && (out.size() % 500 == 0 || runEnds))
                progress(int(out.size()), int(rows.size()));
        }
    } catch (...) {
        // Each cut is tried separately so one failing cut does not stop the others; the first
        // error is then rethrown.
        for (const auto &[table, extent] : std::as_const(before)) {
            try {
                table->cutTo(extent);
            } catch (...) {}
        }
        throw;
    }
    return out;
}

void deleteRows(db::TableFile &t, const QList<int> &rows)
{
    for (int r : rows) {
        callHook();
        t.setDeleted(r, true);
    }
}

QString RowText::text(const QString &field) const
{
    const int i = fieldIndex(m_t, field);
    // Text columns are decoded from stored GBK bytes; other kinds are read through fieldValue as a
    // value and then trimmed as text.
    if (m_t.schema().fields[i].kind == db::FieldKind::Text)
        return db::gbk::decode(m_t.fieldText(m_record.constData(), i).trimmed().toByteArray());
    return m_t.fieldValue(m_record.constData(), i).toString().trimmed();
}

void RowText::set(const QString &field, const QString &value)
{
    const int i = fieldIndex(m_t, field);
    // An empty value stores the field's null value instead of an empty GBK string.
    if (value.isEmpty()) {
        db::encodeFieldValue(m_t, m_record.data(), i, db::Value::null());
        return;
    }
    QByteArray gbk;
    if (!db::gbk::encode(value, gbk))
        throw db::EngineError(QStringLiteral("“%1”中有GBK不能表示的字符").arg(value));
    db::encodeFieldValue(m_t, m_record.data(), i, db::Value::fromBytes(gbk));
}

int rekeyRecord(const RecordTables &tables, const RecordId &from, const QString &newKey, const RowEdit &alsoWrite)
{
    // With the same key nothing moves. Only the record row is rewritten, and only when `alsoWrite`
    // is set.
    const bool moving = newKey != from.key;
    if (moving && !isTenDigitKey(newKey.toLatin1()))
        throw db::EngineError(QStringLiteral("新的成果编号“%1”不正确").arg(newKey));
    QByteArray key, region, target;
    // Text that GBK cannot encode cannot be stored as a key or region, so it is reported as a
    // missing record.
    if (!db::gbk::encode(from.key, key) || !db::gbk::encode(from.region, region))
        throw db::EngineError(QStringLiteral("找不到编号为%1的项目，它可能已被删除").arg(from.key));
    target = newKey.toLatin1();
    if (moving) {
        // Checks all five tables, so keys left behind in a sub-table also refuse the move.
        for (const QList<int> &rows : tables.rowsOf(target, region))
            if (!rows.isEmpty())
                throw db::EngineError(QStringLiteral("成果编号%1已被其他项目使用").arg(newKey));
    }
    const QList<QList<int>> rows = tables.rowsOf(key, region);
    // rowsOf's first list is the record table; sub-table rows without a record row are not moved.
    if (rows.first().isEmpty())
        throw db::EngineError(QStringLiteral("找不到编号为%1的项目，它可能已被删除").arg(from.key));

    // Every new row is made before a single one is written.
    struct Change {
        db::TableFile *table;
        int row;
        QByteArray after;
    };
    QList<Change> changes;
    const QList<db::TableFile *> all = tables.all();
    int moved = 0;
    // Every new row is built in memory first. An error from `alsoWrite`, an encoding, or a field
    // lookup then throws before the journal exists or any byte is written.
    for (qsizetype t = 0; t < all.size(); ++t) {
        if (t > 0 && !moving)
            break;
        db::TableFile &table = *all[t];
        const int k = fieldIndex(table, kKeyField);
        for (int r : rows[t]) {
            QByteArray after(table.row(r), table.schema().recordLength);
            if (t == 0 && alsoWrite) {
                RowText row(table, after);
                alsoWrite(row);
            }
            db::encodeFieldValue(table, after.data(), k, db::Value::fromBytes(target));
            changes.append({&table, r, after});
            if (t > 0)
                ++moved;
        }
    }
    // Saves the current bytes of each row before begin(), which writes them into the journal file.
    RecordJournal journal(tables.folder());
    for (const Change &c : std::as_const(changes))
        journal.rewrites(*c.table, c.row);
    try {
        journal.begin();
        for (const Change &c : std::as_const(changes)) {
            callHook();
            c.table->writeRow(c.row, c.after, {});
        }
        journal.finish();
    } catch (const std::exception &e) {
        QString message = errorText(e);
        try {
            journal.rollBack();
        } catch (const std::exception &u) {
            message += QLatin1Char('\n') + errorText(u);
        }
        throw db::EngineError(message);
    }
    return moved;
}

int rekeyRecord(Store store, const RecordId &from, const QString &newKey, const RowEdit &alsoWrite)
{
    return rekeyRecord(RecordTables(DataPath, store), from, newKey, alsoWrite);
}

int deleteRecord(const RecordTables &tables, const RecordId &id)
{
    QByteArray key, region;
    // A key or region GBK cannot encode cannot be stored, so no record of it can exist.
    if (!db::gbk::encode(id.key, key) || !db::gbk::encode(id.region, region))
        return 0;
    const QList<QList<int>> rows = tables.rowsOf(key, region);
    const QList<db::TableFile *> all = tables.all();
    RecordJournal journal(tables.folder());
    int count = 0;
    for (qsizetype t = 0; t < all.size(); ++t) {
        for (int r : rows[t]) {
            journal.deletes(*all[t], r);
            ++count;
        }
    }
    // With nothing to delete no journal file is written.
    if (count == 0)
        return 0;
    journal.begin();
    // The sub-table rows first, the record row last.
    for (qsizetype t = all.size() - 1; t >= 0; --t)
        deleteRows(*all[t], rows[t]);
    // If deleteRows throws, the journal's destructor rolls back the marks already set.
    journal.finish();
    return count;
}

int deleteRecord(Store store, const RecordId &id) { return deleteRecord(RecordTables(DataPath, store), id); }

} // namespace data
