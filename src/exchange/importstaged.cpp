// Work on staged records before they are saved: the duplicate check, renaming, deleting and re-dating.

#include "exchange/importer.h"

#include "data/rows.h"
#include "db/database.h"
#include "exchange/importshared.h"

#include <QSet>

namespace exchange {

using namespace import;
using data::Store;
using data::SubTable;

// Deletes the whole staged record at stagingRow through data::deleteRecord over the staging
// tables, finding it by its trimmed key and region decoded from GBK. The row is taken as given:
// deleteStaged checks that it is a live row before calling.
void Importer::removeStaged(int stagingRow)
{
    const data::RecordTables tables(m_data, Store::Staging);
    const db::TableFile &t = tables.record();
    const QByteArray key = data::trimmedField(t, stagingRow, data::fieldIndex(t, data::kKeyField));
    const QByteArray region = data::trimmedField(t, stagingRow, data::fieldIndex(t, data::kRegionField));
    data::deleteRecord(tables, {db::gbk::decode(key), db::gbk::decode(region)});
}

// Returns the live staged rows whose trimmed name (ITEM_3) and organisation (ITEM_9) pair also
// appears on a live main record. Two staged rows with the same pair are both returned when main
// has that pair. The sets grow with the staged names, not with the main table.
QList<int> Importer::duplicates() const
{
    const data::TablePtr main = data::openTableFile(m_data, data::recordFile(Store::Main));
    const data::TablePtr staged = data::openTableFile(m_data, data::recordFile(Store::Staging));
    const int mName = data::fieldIndex(*main, "ITEM_3"), mOrg = data::fieldIndex(*main, "ITEM_9");
    const int sName = data::fieldIndex(*staged, "ITEM_3"), sOrg = data::fieldIndex(*staged, "ITEM_9");
    // Only the names that are staged are looked for, in one walk.
    QSet<QPair<QByteArray, QByteArray>> wanted, existing;
    for (int r : liveRows(*staged))
        wanted.insert({data::trimmedField(*staged, r, sName), data::trimmedField(*staged, r, sOrg)});
    data::forEachLiveRow(*main, [&](int r) {
        const QPair<QByteArray, QByteArray> id{data::trimmedField(*main, r, mName), data::trimmedField(*main, r, mOrg)};
        if (wanted.contains(id))
            existing.insert(id);
    });
    QList<int> found;
    for (int r : liveRows(*staged)) {
        if (existing.contains({data::trimmedField(*staged, r, sName), data::trimmedField(*staged, r, sOrg)}))
            found << r;
    }
    return found;
}

// Reads the name field (ITEM_3) of a staged record with storedText and returns it in the form
// shown gives to quoted values.
QString Importer::stagedName(int stagingRow) const
{
    const data::TablePtr t = data::openTableFile(m_data, data::recordFile(Store::Staging));
    return shown(data::storedText(*t, stagingRow, data::fieldIndex(*t, "ITEM_3")));
}

// The name is encoded to GBK first, so a character GBK lacks throws before anything is written.
// The whole stored record is copied and only ITEM_3 is re-encoded in the copy; then the row is
// written back and the table synced.
void Importer::renameStaged(int stagingRow, const QString &name)
{
    const data::TablePtr t = data::openTableFile(m_data, data::recordFile(Store::Staging));
    QByteArray gbk;
    if (!db::gbk::encode(name, gbk))
        throw db::EngineError(QStringLiteral("成果名称中有GBK不能表示的字符"));
    QByteArray rec(t->row(stagingRow), t->schema().recordLength);
    db::encodeFieldValue(*t, rec.data(), data::fieldIndex(*t, "ITEM_3"), db::Value::fromBytes(gbk));
    t->writeRow(stagingRow, rec, {});
    t->sync();
}

// An index out of range or a deleted row returns false without asking. After a yes the record is
// removed and then renumber runs, in that order.
bool Importer::deleteStaged(int stagingRow)
{
    const data::TablePtr t = data::openTableFile(m_data, data::recordFile(Store::Staging));
    if (stagingRow < 0 || stagingRow >= t->rowCount() || t->isDeleted(stagingRow))
        return false;
    if (m_prompt.question(QStringLiteral("是否删除数据？"), kAttention) != kYes)
        return false;
    removeStaged(stagingRow);
    renumber();
    return true;
}

// A trimmed four-character year is accepted when it makes a valid record key with 000001 after it:
// " 2021 " is checked as 2021000001.
bool Importer::isRedateYear(const QString &yearText)
{
    const QString year = yearText.trimmed();
    return year.size() == 4 && isValidRecordKey(year.toLatin1() + "000001");
}

bool Importer::redate(int stagingRow, const QString &yearText)
{
    // A year that cannot be is refused before the user is asked anything.
    if (!isRedateYear(yearText)) {
        m_prompt.notice(QStringLiteral("成果年份应为四位数字的年份！"));
        return false;
    }
    if (m_prompt.question(QStringLiteral("确定要更改成果年份吗？"), kAttention) != kYes)
        return false;
    const QByteArray year = yearText.trimmed().toLatin1();
    const data::RecordTables tables(m_data, Store::Staging);
    const db::TableFile &t = tables.record();
    const QByteArray oldKey = data::trimmedField(t, stagingRow, data::fieldIndex(t, data::kKeyField));
    const QByteArray region = data::trimmedField(t, stagingRow, data::fieldIndex(t, data::kRegionField));
    const QByteArray name = data::trimmedField(t, stagingRow, data::fieldIndex(t, "ITEM_3"));
    const QString record = QStringLiteral("成果“%1”（编号%2）").arg(shown(name), shown(oldKey));
    QByteArray newKey;
    try {
        // A KeyBook over the staging tables gives the next key of the year. Its EngineError here
        // is reported as the year having no keys left.
        newKey = data::KeyBook(tables).take(year);
    } catch (const db::EngineError &) {
        m_prompt.notice(QStringLiteral("该年份的成果编号已用完！"));
        return false;
    }
    // All or nothing: when a write fails (a full disk, a value a table
    // cannot take) every row written gets its old bytes back, so the record
    // never ends up split across two keys.
    try {
        data::rekeyRecord(tables, {db::gbk::decode(oldKey), db::gbk::decode(region)}, QString::fromLatin1(newKey));
    } catch (const db::EngineError &e) {
        m_prompt.message(QStringLiteral("%1的年份未能修改，暂存的数据已恢复原样：%2").arg(record, e.message()), kNote);
        return false;
    }
    m_prompt.notice(QStringLiteral("成果年份修改成功！"));
    return true;
}

} // namespace exchange
