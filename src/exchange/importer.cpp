// The import's staging tables: emptying, numbering and counting them, and the
// checks every incoming key and region passes.

#include "exchange/importer.h"

#include "base/text.h"
#include "data/rows.h"
#include "db/database.h"
#include "exchange/importshared.h"

namespace exchange {

using namespace import;
using data::Store;
using data::SubTable;

// The token is read as Latin-1 and must match yyyy-MM-dd exactly and name a real day: a 31st in a
// 30-day month fails isValid and is replaced by `today` in the same pattern.
QByteArray arrivalApprovalDate(const QByteArray &token, const QDate &today)
{
    if (QDate::fromString(QString::fromLatin1(token), QStringLiteral("yyyy-MM-dd")).isValid())
        return token;
    return today.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

bool isValidRecordKey(QByteArrayView key)
{
    // The size test comes first, so first(4) is always in range; a key beginning 1899 fails the
    // year test while one beginning 1900 passes.
    return key.size() == 10 && base::isAsciiDigits(key) && key.first(4).toInt() >= 1900;
}

bool isValidRegion(QByteArrayView region)
{
    if (region.isEmpty() || region.size() > 3)
        return false;
    // Each byte is tested against plain ASCII ranges, so any byte beyond ASCII, such as part of a
    // GBK character, makes the region invalid.
    for (char c : region) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.'))
            return false;
    }
    return true;
}

Importer::Importer(QString dataFolder, Archiver &archiver, Prompt prompt)
    : m_data(std::move(dataFolder)), m_archiver(archiver), m_prompt(std::move(prompt))
{}

Importer::~Importer() = default;

void Importer::emptyStaging()
{
    QStringList files;
    // The sub-tables are emptied in emptyingOrder, and the main record file is added last, after
    // all of them.
    for (const SubTable *s : emptyingOrder())
        files << s->file(Store::Staging);
    files << data::recordFile(Store::Staging);
    for (const QString &name : files) {
        const data::TablePtr t = data::openTableFile(m_data, name);
        data::deleteRows(*t, liveRows(*t));
        t->sync();
    }
}

// Writes 1, 2, 3… into NO of the live rows in physical order, so gaps left by deleted rows close
// up; each row is copied whole, only NO re-encoded, and written back.
void Importer::renumber()
{
    const data::TablePtr t = data::openTableFile(m_data, data::recordFile(Store::Staging));
    const int no = data::fieldIndex(*t, "NO");
    int n = 0;
    for (int r : liveRows(*t)) {
        QByteArray rec(t->row(r), t->schema().recordLength);
        db::encodeFieldValue(*t, rec.data(), no, db::Value::fromBytes(QByteArray::number(++n)));
        t->writeRow(r, rec, {});
    }
    t->sync();
}

QList<int> Importer::stagedRows() const
{
    return liveRows(*data::openTableFile(m_data, data::recordFile(Store::Staging)));
}

QString Importer::summaryCount() const { return QStringLiteral("记录条数:%1条；").arg(stagedRows().size()); }

QString Importer::summaryKinds() const
{
    const data::TablePtr t = data::openTableFile(m_data, data::recordFile(Store::Staging));
    const int kind = data::fieldIndex(*t, "ITEM_CGLB");
    // The counts are indexed by the kind itself, so index 0 stays unused; any kind other than "1",
    // "2" or "3" is not counted.
    int counts[4] = {0, 0, 0, 0};
    for (int r : liveRows(*t)) {
        const QByteArray k = data::trimmedField(*t, r, kind);
        if (k == "1" || k == "2" || k == "3")
            ++counts[k.toInt()];
    }
    // The arguments follow the text's order: kind 1 fills 应用技术, kind 3 fills 基础理论 and kind 2 fills
    // 软科学.
    return QStringLiteral("其中：应用技术%1条，基础理论%2条，软科学%3条。")
        .arg(counts[1])
        .arg(counts[3])
        .arg(counts[2]);
}

} // namespace exchange
