// Saving the staged records into the record tables under new keys.
//
// The records go in batches.  Each batch runs under one record journal: the
// record tables it appends to, the rows of the records it replaces, the
// staged rows it takes and the person pool rows it merges into are named (and
// synced) before they are touched, so a kill or a power cut leaves every
// staged record either saved whole, with its staged copy gone and its persons
// in the pool, or still staged and not saved at all.  Only the rows that
// concern the staged records are looked up in the record tables, each table
// walked once, so the memory a save takes does not grow with them.

#include "exchange/importer.h"

#include "data/rows.h"
#include "data/schema.h"
#include "exchange/importshared.h"
#include "platform/core/syserror.h"

#include <QHash>
#include <QSet>

#include <exception>

namespace exchange {

using namespace import;
using data::Store;
using data::SubTable;

namespace {

constexpr int kBatch = 1000;

using NameOrg = QPair<QByteArray, QByteArray>;

int subIndex(const SubTable *s) { return int(s - data::subTables().constData()); }

} // namespace

// What a run of saves shares: the two sets of tables, the keys in use, and
// indexes of the rows the save may look for, kept current as records are
// added and removed: main records by name and organisation (only names that
// are staged), their rows by key, staged sub-table rows by key and region,
// and pool persons by name (only names that are staged).
struct Importer::Saving {
    std::unique_ptr<data::RecordTables> main, staged;
    data::TablePtr pool;
    std::unique_ptr<data::KeyBook> keys;
    QHash<NameOrg, QList<int>> byName;
    QHash<QByteArray, QList<int>> mainByKey;
    QList<QHash<QByteArray, QList<int>>> subByKey; // subTables() order
    QList<QHash<NameOrg, QList<int>>> stagedByKey; // subTables() order
    QHash<QByteArray, QList<int>> poolByName;
    int added = 0, overwritten = 0;
};

// One staged record of a batch, converted and appended.
struct Importer::Planned {
    int stagingRow = -1;
    QByteArray key, region, name, org, newKey;
    QList<data::Append> rows;          // the sub-table rows in copy order, the record row last
    QList<const SubTable *> rowTables; // the sub-table of each row (nullptr: the record row)
    QList<int> personRows;             // staged person rows
    QList<QPair<const SubTable *, int>> stagedSubRows;
    QList<int> written;
};

bool Importer::planRecord(Saving &s, int r, bool overwrite, Planned &p)
{
    const db::TableFile &st = s.staged->record();
    p.stagingRow = r;
    p.key = data::trimmedField(st, r, data::fieldIndex(st, data::kKeyField));
    p.region = data::trimmedField(st, r, data::fieldIndex(st, data::kRegionField));
    p.name = data::trimmedField(st, r, data::fieldIndex(st, "ITEM_3"));
    p.org = data::trimmedField(st, r, data::fieldIndex(st, "ITEM_9"));
    if (overwrite && p.name.isEmpty())
        return false;
    try {
        if (!isValidRecordKey(p.key) || !isValidRegion(p.region))
            throw db::EngineError(
                QStringLiteral("成果编号“%1”或地区代码“%2”不正确").arg(shown(p.key), shown(p.region)));
        // Every row of the record, converted before any is written.
        for (const SubTable *sub : copyOrder()) {
            const int i = subIndex(sub);
            db::TableFile &from = s.staged->sub(i);
            db::TableFile &to = s.main->sub(i);
            for (int sr : s.stagedByKey[i].value({p.key, p.region})) {
                p.rows.append({&to, data::copyRow(from, sr, to)});
                p.rowTables << sub;
                p.stagedSubRows.append({sub, sr});
                if (isPersons(*sub))
                    p.personRows << sr;
            }
        }
        p.rows.append({&s.main->record(), data::copyRow(st, r, s.main->record())});
        p.rowTables << nullptr;
        p.newKey = s.keys->take(p.key.left(4), p.key);
        for (data::Append &a : p.rows) {
            data::setText(*a.table, a.row, data::kKeyField, p.newKey);
            data::setText(*a.table, a.row, data::kRegionField, ".");
        }
        return true;
    } catch (const db::EngineError &e) {
        m_prompt.message(QStringLiteral("成果“%1”未能入库，其数据未写入：%2").arg(shown(p.name), e.message()), kNote);
        return false;
    }
}

void Importer::finishRecord(Saving &s, Planned &p, bool overwrite, QList<QPair<db::TableFile *, int>> &deletes)
{
    // Indexes follow the new rows.
    for (qsizetype i = 0; i + 1 < p.rows.size(); ++i)
        s.subByKey[subIndex(p.rowTables[i])][p.newKey] << p.written[i];
    const int mainRow = p.written.last();
    if (overwrite) {
        const QList<int> same = s.byName.value({p.name, p.org});
        if (!same.isEmpty()) {
            // The new record is in place: now the old one goes, with its rows.
            db::TableFile &main = s.main->record();
            const QByteArray oldKey = data::trimmedField(main, same.first(), data::fieldIndex(main, data::kKeyField));
            for (int i = 0; i < s.subByKey.size(); ++i) {
                for (int row : s.subByKey[i].take(oldKey))
                    deletes.append({&s.main->sub(i), row});
            }
            const QList<int> oldRows = s.mainByKey.take(oldKey);
            for (int o : oldRows) {
                deletes.append({&main, o});
                s.byName[{data::trimmedField(main, o, data::fieldIndex(main, "ITEM_3")),
                          data::trimmedField(main, o, data::fieldIndex(main, "ITEM_9"))}]
                    .removeAll(o);
            }
            ++s.overwritten;
        } else {
            ++s.added;
        }
    } else {
        ++s.added;
    }
    s.byName[{p.name, p.org}] << mainRow;
    s.mainByKey[p.newKey] << mainRow;
    // The staged copy goes in the same step.
    for (const auto &[sub, row] : std::as_const(p.stagedSubRows))
        deletes.append({&s.staged->sub(subIndex(sub)), row});
    deletes.append({&s.staged->record(), p.stagingRow});
}

namespace {

db::TableFile &stagedPersons(const data::RecordTables &staged)
{
    int persons = 0;
    for (const SubTable &sub : data::subTables())
        if (isPersons(sub))
            persons = subIndex(&sub);
    return staged.sub(persons);
}

} // namespace

QList<int> Importer::poolRowsMerged(const Saving &s, const Planned &p) const
{
    // The pool rows there now that a person of the record overwrites (a
    // name with exactly one of them).
    const db::TableFile &from = stagedPersons(*s.staged);
    const int personName = data::fieldIndex(from, "ITEM_180");
    QList<int> rows;
    for (int pr : p.personRows) {
        const QList<int> known = s.poolByName.value(data::trimmedField(from, pr, personName));
        if (known.size() == 1)
            rows << known.first();
    }
    return rows;
}

void Importer::mergePersons(Saving &s, const Planned &p)
{
    // Every person also goes to the pool, merged by name.
    db::TableFile &from = stagedPersons(*s.staged);
    const int personName = data::fieldIndex(from, "ITEM_180");
    for (int pr : p.personRows) {
        const QByteArray person = data::trimmedField(from, pr, personName);
        QList<int> &known = s.poolByName[person];
        if (known.size() > 1)
            continue;
        data::PreparedRow row = data::copyRow(from, pr, *s.pool);
        data::setText(*s.pool, row, QStringLiteral("ITEM_180"), person);
        if (known.isEmpty())
            known << s.pool->appendRow(row.record, row.memos, false);
        else
            s.pool->writeRow(known.first(), row.record, row.memos);
    }
}

void Importer::saveBatch(Saving &s, const QList<int> &stagingRows, bool overwrite)
{
    QList<Planned> plans;
    for (int r : stagingRows) {
        Planned p;
        if (planRecord(s, r, overwrite, p))
            plans << std::move(p);
    }
    if (plans.isEmpty())
        return;
    data::RecordJournal journal(m_data);
    for (db::TableFile *t : s.main->all())
        journal.appendsTo(*t);
    for (db::TableFile *t : s.staged->all())
        journal.appendsTo(*t); // nothing is appended there: named so they are synced with the rest
    journal.appendsTo(*s.pool);
    journal.begin();

    // The new rows of every record first, each record all or none.  A write
    // that fails (a full disk) stops the save: the records written before it
    // are finished, the rest stay staged.
    std::exception_ptr stopped;
    for (Planned &p : plans) {
        try {
            p.written = data::appendRows(p.rows);
        } catch (const db::EngineError &) {
            stopped = std::current_exception();
            break;
        }
    }
    // Then what they replace, their staged copies and the pool rows their
    // persons overwrite, named in the journal before any of them changes.
    // When that cannot be written either, the journal takes the whole batch
    // back and none of it counts as saved.
    const int added = s.added, overwritten = s.overwritten;
    try {
        QList<QPair<db::TableFile *, int>> deletes;
        QList<int> poolRows;
        for (Planned &p : plans) {
            if (!p.written.isEmpty()) {
                finishRecord(s, p, overwrite, deletes);
                for (int r : poolRowsMerged(s, p))
                    if (!poolRows.contains(r))
                        poolRows << r;
            }
        }
        if (!deletes.isEmpty() || !poolRows.isEmpty()) {
            for (const auto &[table, row] : std::as_const(deletes))
                journal.deletes(*table, row);
            for (int r : std::as_const(poolRows))
                journal.rewrites(*s.pool, r);
            journal.begin();
            for (const auto &[table, row] : std::as_const(deletes))
                data::deleteRows(*table, {row});
        }
        for (const Planned &p : std::as_const(plans)) {
            if (!p.written.isEmpty())
                mergePersons(s, p);
        }
        journal.finish();
    } catch (...) {
        s.added = added;
        s.overwritten = overwritten;
        throw;
    }
    if (stopped)
        std::rethrow_exception(stopped);
}

QList<int> Importer::prepareSave(Saving &s, bool overwrite)
{
    s.main = std::make_unique<data::RecordTables>(m_data, Store::Main);
    s.staged = std::make_unique<data::RecordTables>(m_data, Store::Staging);
    s.pool = data::openTableFile(m_data, data::file::cgwcrNew);
    s.keys = std::make_unique<data::KeyBook>(*s.main);

    // What the staged records bring: their rows, names and persons.
    const db::TableFile &staged = s.staged->record();
    QSet<NameOrg> names;
    const int sn = data::fieldIndex(staged, "ITEM_3"), so = data::fieldIndex(staged, "ITEM_9");
    QList<int> stagedRows = liveRows(staged);
    for (int r : stagedRows)
        names.insert({data::trimmedField(staged, r, sn), data::trimmedField(staged, r, so)});
    QSet<QByteArray> persons;
    for (int i = 0; i < data::subTables().size(); ++i) {
        const db::TableFile &st = s.staged->sub(i);
        const int k = data::fieldIndex(st, data::kKeyField), d = data::fieldIndex(st, data::kRegionField);
        QHash<NameOrg, QList<int>> byKey;
        for (int r : liveRows(st))
            byKey[{data::trimmedField(st, r, k), data::trimmedField(st, r, d)}] << r;
        s.stagedByKey << byKey;
        s.subByKey << QHash<QByteArray, QList<int>>();
        if (isPersons(data::subTables()[i])) {
            const int pn = data::fieldIndex(st, "ITEM_180");
            for (int r : liveRows(st))
                persons.insert(data::trimmedField(st, r, pn));
        }
    }

    // The main records a staged one may replace, with their rows.
    if (overwrite) {
        const db::TableFile &main = s.main->record();
        const int mk = data::fieldIndex(main, data::kKeyField), mn = data::fieldIndex(main, "ITEM_3"),
                  mo = data::fieldIndex(main, "ITEM_9");
        QSet<QByteArray> oldKeys;
        data::forEachLiveRow(main, [&](int r) {
            const NameOrg id{data::trimmedField(main, r, mn), data::trimmedField(main, r, mo)};
            if (names.contains(id)) {
                s.byName[id] << r;
                oldKeys.insert(data::trimmedField(main, r, mk));
            }
        });
        if (!oldKeys.isEmpty()) {
            data::forEachLiveRow(main, [&](int r) {
                const QByteArray key = data::trimmedField(main, r, mk);
                if (oldKeys.contains(key))
                    s.mainByKey[key] << r;
            });
            for (int i = 0; i < data::subTables().size(); ++i) {
                const db::TableFile &t = s.main->sub(i);
                const int k = data::fieldIndex(t, data::kKeyField);
                data::forEachLiveRow(t, [&](int r) {
                    const QByteArray key = data::trimmedField(t, r, k);
                    if (oldKeys.contains(key))
                        s.subByKey[i][key] << r;
                });
            }
        }
    }
    const int pn = data::fieldIndex(*s.pool, "ITEM_180");
    data::forEachLiveRow(*s.pool, [&](int r) {
        const QByteArray person = data::trimmedField(*s.pool, r, pn);
        if (persons.contains(person))
            s.poolByName[person] << r;
    });

    return stagedRows;
}

bool Importer::runSave(bool overwrite)
{
    Saving s;
    try {
        const QList<int> stagedRows = prepareSave(s, overwrite);
        for (qsizetype from = 0; from < stagedRows.size(); from += kBatch) {
            const QList<int> batch = stagedRows.mid(from, kBatch);
            saveBatch(s, batch, overwrite);
            m_prompt.step(int(from + batch.size()), int(stagedRows.size()));
        }
        emptyStaging();
    } catch (const base::Error &e) {
        // The first failure stops the save, in one message.
        const int code = platform::systemErrorCode(e.message());
        const int saved = s.added + s.overwritten;
        QString text = QStringLiteral("保存中止：%1。\n已保存%2条成果")
                           .arg(code ? platform::systemErrorText(code) : e.message())
                           .arg(saved);
        if (overwrite && saved > 0)
            text += QStringLiteral("（新增%1条，覆盖%2条）").arg(s.added).arg(s.overwritten);
        try {
            text += QStringLiteral("，其余%1条仍在暂存表中；").arg(Importer::stagedRows().size());
        } catch (const base::Error &) {
            text += QStringLiteral("，其余的仍在暂存表中；");
        }
        text += platform::isNoRoom(code) ? QStringLiteral("腾出磁盘空间后可再按“保存”。")
                                         : QStringLiteral("排除问题后可再按“保存”。");
        m_prompt.message(text, kNote);
        return false;
    }
    if (overwrite)
        m_prompt.notice(QStringLiteral("入库完毕！新增%1条,覆盖%2条。").arg(s.added).arg(s.overwritten));
    else
        m_prompt.notice(QStringLiteral("入库完毕!"));
    return true;
}

bool Importer::save() { return runSave(false); }
bool Importer::saveOverwriting() { return runSave(true); }

} // namespace exchange
