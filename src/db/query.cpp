/*
 * Runs SQL for a dataset. A select opens as rows of the store that runSelect returns; any other
 * statement goes through runChange. With cached updates on and a live result, open() copies the
 * selected rows and their memo texts into an in-memory table. For each copied row it keeps the
 * source row number in m_origin and the record bytes as read in m_original. Edits then touch only
 * the copy. applyUpdates() writes changed rows back, commitUpdates() takes the copy as the new
 * baseline without writing, and cancelUpdates() restores it. Both lists are indexed by row of the
 * copy and may be shorter than it after appends, which each method allows for.
 */
#include "database.h"
#include "dataset.h"
#include "error.h"
#include "gbk.h"

#include <cmath>
#include <cstring>

namespace db {

// ---------------------------------------------------------------------------
// Query

void Query::setSQL(const QString &sql)
{
    // Changing the text closes an open result. Parsing waits until parsed() is next called.
    if (isActive())
        close();
    m_sql = sql;
    m_parsed.reset();
}

const Statement &Query::parsed()
{
    if (!m_parsed)
        m_parsed = parseStatement(m_sql);
    return *m_parsed;
}

// Parses afresh on each call and neither reads nor fills the cached parse.
QStringList Query::paramNames() const { return statementParams(parseStatement(m_sql)); }

void Query::setCachedUpdates(bool on)
{
    // While the query is open only the mode it already has may be set; a change throws.
    if (isActive() && on != m_cached)
        throw EngineError(QStringLiteral("请先关闭查询，再切换缓存更新"));
    m_cached = on;
}

void Query::open()
{
    if (isActive())
        return;
    const auto *sel = std::get_if<SelectStatement>(&parsed());
    if (!sel)
        throw EngineError(QStringLiteral("只有 select 语句可以打开，其他语句请用 execSQL 执行"));
    SelectResult res = runSelect(*sel, m_folder, m_params);
    m_live = res.live;
    m_source.reset();
    m_origin.clear();
    m_original.clear();
    // Caching needs a live result to write back to; other results open directly.
    if (m_cached && res.live) {
        // A private copy of the rows; the table is written only when the
        // changes are applied.
        auto copy = TableFile::createMemory(res.store->schema(), res.store->name());
        const Schema &s = res.store->schema();
        copy->reserveRows(int(res.rows.size()));
        m_origin.reserve(res.rows.size());
        m_original.reserve(res.rows.size());
        QVector<int> memoFields;
        for (int f = 0; f < s.count(); ++f)
            if (s.fields[f].kind == FieldKind::Memo)
                memoFields << f;
        for (int r : res.rows) {
            QByteArray rec(res.store->row(r), s.recordLength);
            QHash<int, QByteArray> memos;
            for (int f : memoFields)
                memos.insert(f, res.store->memoText(res.store->row(r), f));
            int m = copy->appendRow(std::move(rec), memos);
            m_origin << r;
            // The baseline is taken from the copy after appendRow, so it holds the bytes the copy
            // itself stores, and an untouched row compares equal later.
            m_original << QByteArray(copy->row(m), s.recordLength);
        }
        m_source = res.store;
        activate(copy, std::nullopt, false);
        return;
    }
    // Without caching, the dataset works on the store itself, limited to the selected row numbers.
    activate(res.store, res.rows, !res.live);
}

int Query::execSQL()
{
    const Statement &st = parsed();
    // A select is reopened and its row count returned; any other statement returns what runChange
    // gives.
    if (std::holds_alternative<SelectStatement>(st)) {
        close();
        open();
        return recordCount();
    }
    return runChange(st, m_folder, m_params);
}

bool Query::updatesPending() const
{
    if (!m_cached || !m_source || !store())
        return false;
    const auto s = store();
    // A row is pending when it is live and not in the table, or when it is in the table and has
    // been deleted or its bytes differ from those read.
    for (int i = 0; i < s->rowCount(); ++i) {
        const bool del = s->isDeleted(i);
        // Rows appended to the cache since it was filled have no entries yet.
        if (i >= m_original.size() || m_origin[i] < 0) { // not in the table (yet)
            if (!del)
                return true;
        } else if (del || std::memcmp(s->row(i), m_original[i].constData(), size_t(m_original[i].size())) != 0) {
            return true;
        }
    }
    return false;
}

void Query::runCachedChange(const QString &sql, int memRow, int sourceRow)
{
    const auto mem = store();
    const Schema &s = mem->schema();
    Params p = m_params;
    // Each field is bound under its own name with its current value, and as OLD_ plus its name
    // with the value as read (null for a row not read from the table).
    for (int f = 0; f < s.count(); ++f) {
        const QString name = s.fields[f].name;
        p.set(name, mem->fieldValue(mem->row(memRow), f));
        p.set(QStringLiteral("OLD_") + name,
              m_original[memRow].isEmpty() ? Value() : mem->fieldValue(m_original[memRow].constData(), f));
    }
    int appended = -1;
    runChange(parseStatement(sql), m_folder, p, m_source, sourceRow, &appended);
    // When the statement appended a row to the source, the copy row is linked to it, so later
    // applies modify it instead of inserting it again.
    if (appended >= 0)
        m_origin[memRow] = appended;
}

void Query::applyUpdates()
{
    checkActive();
    if (!m_cached || !m_source)
        throw EngineError(QStringLiteral("该查询没有待提交的缓存更新"));
    // An open edit or insert is posted first, so it is part of what gets applied.
    if (state() == DatasetState::Edit || state() == DatasetState::Insert)
        post();
    const auto mem = store();
    const Schema &s = mem->schema();
    const int n = mem->rowCount();
    m_origin.resize(n, -1); // rows appended to the cache: not in the table yet
    m_original.resize(n);
    // Each applied row is committed at once, so a failure part-way leaves the
    // cache describing exactly what is still to be written.
    for (int i = 0; i < n; ++i) {
        const bool del = mem->isDeleted(i);
        // A row that never reached the table is inserted, also when a
        // commit without apply made it look like a row as read.
        const bool inserted = m_original[i].isEmpty() || m_origin[i] < 0;
        const int origin = m_origin[i];
        // Skipped: a new row that was deleted again, an unchanged row, and a deleted row with no
        // source row.
        if (inserted && del)
            continue;
        if (!inserted && !del && std::memcmp(mem->row(i), m_original[i].constData(), size_t(s.recordLength)) == 0)
            continue;
        if (del && origin < 0)
            continue;
        // With update statements set, each row runs the statement for its kind, and an empty
        // statement for that kind throws. Without them, rows are written straight into the source
        // table.
        if (m_update) {
            const QString &sql = del ? m_update->deleteSQL : inserted ? m_update->insertSQL : m_update->modifySQL;
            if (sql.trimmed().isEmpty())
                throw EngineError(QStringLiteral("没有为%1数据表 %2 的记录指定语句")
                                      .arg(del        ? QStringLiteral("删除")
                                           : inserted ? QStringLiteral("插入")
                                                      : QStringLiteral("修改"),
                                           tableName()));
            runCachedChange(sql, i, inserted ? -1 : origin);
        } else {
            QByteArray rec(mem->row(i), s.recordLength);
            QHash<int, QByteArray> memos;
            for (int f = 0; f < s.count(); ++f)
                if (s.fields[f].kind == FieldKind::Memo)
                    memos.insert(f, mem->memoText(mem->row(i), f));
            if (del) {
                // A source row number outside the source table is passed over without deleting
                // anything.
                if (origin >= 0 && origin < m_source->rowCount())
                    m_source->setDeleted(origin, true);
            } else if (inserted) {
                m_origin[i] = m_source->appendRow(rec, memos);
            } else {
                // The first byte of a dBASE record is its deletion mark; a blank keeps the
                // rewritten row live.
                rec[0] = ' ';
                m_source->writeRow(origin, rec, memos);
            }
        }
        if (del)
            m_origin[i] = -1;
        // A deleted row loses its link and its baseline, so a second apply treats it as a new row
        // that was deleted and skips it.
        m_original[i] = del ? QByteArray() : QByteArray(mem->row(i), s.recordLength);
    }
    m_source->sync();
}

void Query::commitUpdates()
{
    if (!m_cached || !store())
        return;
    const auto mem = store();
    // Appended rows keep origin -1 here, so a later applyUpdates still inserts them.
    m_origin.resize(mem->rowCount(), -1);
    m_original.resize(mem->rowCount());
    for (int i = 0; i < mem->rowCount(); ++i)
        m_original[i] = mem->isDeleted(i) ? QByteArray() : QByteArray(mem->row(i), mem->schema().recordLength);
}

void Query::cancelUpdates()
{
    if (!m_cached || !store())
        return;
    cancel();
    const auto mem = store();
    m_origin.resize(mem->rowCount(), -1);
    m_original.resize(mem->rowCount());
    for (int i = 0; i < mem->rowCount(); ++i) {
        // Rows without a baseline are marked deleted; changed rows get their bytes as read back,
        // with no memo texts passed.
        const bool inserted = m_original[i].isEmpty();
        if (inserted) {
            if (!mem->isDeleted(i))
                mem->setDeleted(i, true);
        } else if (std::memcmp(mem->row(i), m_original[i].constData(), size_t(m_original[i].size())) != 0) {
            mem->writeRow(i, m_original[i], {});
        }
    }
    first();
}

} // namespace db
