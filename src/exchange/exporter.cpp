/*
 * Builds the exchange package of records. memberTexts turns the chosen rows of the main record
 * table, their sub-table rows, the organisation file and its discipline leaders into tab-separated
 * texts. exportRecords checks the folder, writes those texts into a temporary folder, packs them
 * with the archiver, and only then sets the export mark on the exported records. resetExportMarks
 * clears that mark on every record. Tables are opened from the data folder given at construction,
 * and errors of type base::Error are shown through the prompt.
 */
#include "exchange/exporter.h"

#include "data/records.h"
#include "data/rows.h"
#include "data/schema.h"
#include "db/database.h"
#include "db/error.h"
#include "exchange/format.h"
#include "platform/core/captions.h"
#include "platform/core/syserror.h"
#include "platform/core/tempfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace exchange {

namespace {

// The organisation file's columns, in the order other installations read them.
const QStringList &unitColumns()
{
    // Each UNIT.TXT line holds its values in this order.
    static const QStringList c{QStringLiteral("item_124_1"), QStringLiteral("unitintrod"), QStringLiteral("advantage"),
                               QStringLiteral("chiefexper"), QStringLiteral("item_37"),    QStringLiteral("item_38"),
                               QStringLiteral("item_39"),    QStringLiteral("item_40"),    QStringLiteral("item_41"),
                               QStringLiteral("item_41_2"),  QStringLiteral("item_61"),    QStringLiteral("item_64"),
                               QStringLiteral("item_9"),     QStringLiteral("item_15"),    QStringLiteral("item_420"),
                               QStringLiteral("unitcode"),   QStringLiteral("unitlevel"),  QStringLiteral("endlevel"),
                               QStringLiteral("item_62"),    QStringLiteral("item_163"),   QStringLiteral("item_60"),
                               QStringLiteral("item_41_3"),  QStringLiteral("upunitcode"), QStringLiteral("item_124_2"),
                               QStringLiteral("item_15_1"),  QStringLiteral("studydirec")};
    return c;
}

// Any value other than a trimmed "1" is sent as "0", so blanks and other codes become "0".
QByteArray returnedFlag(const QByteArray &v) { return v.trimmed() == "1" ? QByteArray("1") : QByteArray("0"); }

// Lines of a sub-table: rows whose key is one of `keys`, in table order.
QByteArray subTableText(const db::TableFile &t, const QSet<QByteArray> &keys)
{
    const int n = t.schema().count();
    const int key = data::fieldIndex(t, data::kKeyField);
    // A table whose last two columns are ITEM_188 and then ITEM_NO is taken as the persons table;
    // its final ITEM_NO column is left out of the text.
    const bool persons = t.schema().fields[n - 1].name.compare(QLatin1String("ITEM_NO"), Qt::CaseInsensitive) == 0
                         && t.schema().fields[n - 2].name.compare(QLatin1String("ITEM_188"), Qt::CaseInsensitive) == 0;
    QByteArray out;
    for (int r = 0; r < t.rowCount(); ++r) {
        // Deleted rows, and rows whose trimmed key is not among the exported records' keys, are
        // skipped.
        if (t.isDeleted(r) || !keys.contains(data::trimmedField(t, r, key)))
            continue;
        QList<QByteArray> values;
        const int written = persons ? n - 1 : n; // the persons' ITEM_NO stays home
        for (int i = 0; i < written; ++i)
            values << data::storedText(t, r, i);
        // When the last column written is ITEM_188, as it is for the persons table, its value is
        // reduced to the returned flag.
        if (t.schema().fields[written - 1].name.compare(QLatin1String("ITEM_188"), Qt::CaseInsensitive) == 0)
            values.last() = returnedFlag(values.last());
        out += formatLine(values, LineStyle::PlainLast);
    }
    return out;
}

} // namespace

QStringList packageMembers()
{
    QStringList m;
    for (const QString &n : exchangeTables())
        m << n.toUpper() + QStringLiteral(".TXT");
    return m;
}

void Exporter::resetExportMarks()
{
    const data::TablePtr kjcg = data::openTableFile(m_data, data::recordFile(data::Store::Main));
    const int mark = data::fieldIndex(*kjcg, QStringLiteral("ITEM_SJDC"));
    for (int r = 0; r < kjcg->rowCount(); ++r) {
        // Rows whose mark already reads "0" are not rewritten, so only rows that change are
        // written back.
        if (kjcg->isDeleted(r) || kjcg->fieldText(kjcg->row(r), mark) == "0")
            continue;
        // The row is copied whole, the mark is re-encoded in the copy, and the copy is written
        // back over the row.
        QByteArray rec(kjcg->row(r), kjcg->schema().recordLength);
        db::encodeFieldValue(*kjcg, rec.data(), mark, db::Value::fromBytes("0"));
        kjcg->writeRow(r, rec, {});
    }
    kjcg->sync();
}

QList<QPair<QString, QByteArray>> Exporter::memberTexts(const QList<int> &rows)
{
    const data::TablePtr kjcg = data::openTableFile(m_data, data::recordFile(data::Store::Main));
    const int n = kjcg->schema().count();
    const int key = data::fieldIndex(*kjcg, data::kKeyField);
    const int mark = data::fieldIndex(*kjcg, QStringLiteral("ITEM_SJDC"));

    QList<QPair<QString, QByteArray>> members;
    QByteArray main;
    // The trimmed keys of the chosen rows decide which sub-table rows are written with them.
    QSet<QByteArray> keys;
    int done = 0;
    for (int r : rows) {
        keys.insert(data::trimmedField(*kjcg, r, key));
        QList<QByteArray> values;
        for (int i = 0; i < n - 1; ++i) // the table's last column does not travel
            values << (i == mark ? QByteArray("0") : data::storedText(*kjcg, r, i));
        main += formatLine(values, LineStyle::TrailingTab);
        // Progress runs to twice the row count. The main table fills steps up to the row count
        // (e.g. 1 to 8 of 16 for 8 rows), and each sub-table then adds a quarter of the row count.
        m_prompt.step(++done, int(rows.size()) * 2);
    }
    members.append({QStringLiteral("KJCG.TXT"), main});
    // The sub-tables come in exchange order, as the package lists its members.
    for (const data::SubTable &s : data::subTables()) {
        members.append({s.exchangeName + QStringLiteral(".TXT"),
                        subTableText(*data::openTableFile(m_data, s.file(data::Store::Main)), keys)});
        done += int(rows.size()) / 4;
        m_prompt.step(done, int(rows.size()) * 2);
    }

    const data::TablePtr unit = data::openTableFile(m_data, data::file::unit);
    QByteArray unitText;
    for (int r = 0; r < unit->rowCount(); ++r) {
        if (unit->isDeleted(r))
            continue;
        QList<QByteArray> values;
        for (const QString &c : unitColumns())
            values << data::storedText(*unit, r, data::fieldIndex(*unit, c));
        unitText += formatLine(values, LineStyle::QuotedLast);
    }
    members.append({QStringLiteral("UNIT.TXT"), unitText});

    // Discipline leaders, with the text of their sex code.
    const data::TablePtr expert = data::openTableFile(m_data, data::file::unitexpert);
    const data::TablePtr dict = data::openTableFile(m_data, data::file::zdxx);
    // Maps each code listed under dictionary key item_181 to its text; the first row for a code
    // wins, and later duplicates are ignored.
    QHash<QByteArray, QByteArray> sexText;
    {
        const int zddm = data::fieldIndex(*dict, QStringLiteral("zddm")),
                  xxdm = data::fieldIndex(*dict, QStringLiteral("xxdm")),
                  xxmc = data::fieldIndex(*dict, QStringLiteral("xxmc"));
        for (int r = 0; r < dict->rowCount(); ++r) {
            if (!dict->isDeleted(r) && data::trimmedField(*dict, r, zddm).toLower() == "item_181") {
                const QByteArray code = data::trimmedField(*dict, r, xxdm);
                if (!sexText.contains(code))
                    sexText.insert(code, data::storedText(*dict, r, xxmc));
            }
        }
    }
    QByteArray expertText;
    const QStringList expertColumns{QStringLiteral("unitcode"), QStringLiteral("item_187"),
                                    QStringLiteral("item_180"), QStringLiteral("item_181"),
                                    QStringLiteral("item_182"), QStringLiteral("item_124_1")};
    const int sex = data::fieldIndex(*expert, QStringLiteral("item_181"));
    for (int r = 0; r < expert->rowCount(); ++r) {
        if (expert->isDeleted(r))
            continue;
        QList<QByteArray> values;
        for (const QString &c : expertColumns)
            values << data::storedText(*expert, r, data::fieldIndex(*expert, c));
        // The sex code's text goes last; a code not in the dictionary gives an empty value.
        values << sexText.value(data::trimmedField(*expert, r, sex));
        expertText += formatLine(values, LineStyle::PlainLast);
    }
    members.append({QStringLiteral("EXPERT.TXT"), expertText});
    return members;
}

bool Exporter::exportRecords(const QString &folderText, QList<int> selected)
{
    const QString trimmed = folderText.trimmed();
    if (trimmed.size() > kFolderLimit) {
        m_prompt.notice(QStringLiteral("文件目录路径不超过7个字符！"));
        return false;
    }
    QString folder = trimmed;
    // A trailing slash is added so file names can be appended to the folder directly.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (!QDir().mkpath(folder)) {
        m_prompt.notice(QStringLiteral("不能建立导出文件夹：") + QDir::toNativeSeparators(folder));
        return false;
    }
    // An existing package found through resolveFileName is replaced only after the prompt allows
    // it.
    if (!db::resolveFileName(folder, QStringLiteral("cgsbqy.arj")).isEmpty() && !m_prompt.mayReplacePackage())
        return false;
    const data::TablePtr kjcg = data::openTableFile(m_data, data::recordFile(data::Store::Main));
    if (selected.isEmpty()) {
        // With no ask callback, the answer counts as No and nothing is exported.
        const int a = m_prompt.ask ? m_prompt.ask(QStringLiteral("请选择您要导出的项目，是否全部选择？"),
                                                  platform::PromptCaption, Tone::Information, kYes | kNo)
                                   : kNo;
        if (a != kYes)
            return false;
        for (int r = 0; r < kjcg->rowCount(); ++r) {
            if (!kjcg->isDeleted(r))
                selected << r;
        }
    }
    std::sort(selected.begin(), selected.end()); // table order
    // Duplicate rows are dropped after sorting, e.g. {5,2,5} becomes {2,5}, so no record is
    // written twice.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());

    QString package;
    try {
        const auto members = memberTexts(selected);
        // Nothing is written that the receiving import would refuse.
        QList<QPair<QByteArray, qint64>> sizes;
        for (const auto &m : members)
            sizes.append({m.first.toLatin1(), m.second.size()});
        // Sizes are checked against the package limits before any file is written, so an oversized
        // export fails before anything reaches the disk.
        checkPackageLimits(sizes, PackageSide::Exporting);
        QTemporaryDir work(platform::workFolderTemplate(QStringLiteral("export")));
        if (!work.isValid())
            throw ArchiveError(
                QStringLiteral("无法建立临时文件夹：%1").arg(platform::systemErrorText(work.errorString())));
        QStringList names;
        for (const auto &m : members) {
            QFile f(work.filePath(m.first));
            // A short write or a failed flush counts as failure, so a full disk stops the export
            // before packing.
            if (!f.open(QIODevice::WriteOnly) || f.write(m.second) != m.second.size() || !f.flush())
                throw ArchiveError(
                    QStringLiteral("无法写入%1：%2").arg(m.first, platform::systemErrorText(f.errorString())));
            names << m.first;
        }
        package = db::resolveFileName(folder, QStringLiteral("cgsbqy.arj"));
        if (package.isEmpty())
            package = folder + QStringLiteral("cgsbqy.arj");
        // Packing comes before the marks are set, so if packing throws, no record is marked as
        // exported.
        m_archiver.pack(work.path(), names, package);

        // The records written carry the export mark.
        const int mark = data::fieldIndex(*kjcg, QStringLiteral("ITEM_SJDC"));
        for (int r : selected) {
            QByteArray rec(kjcg->row(r), kjcg->schema().recordLength);
            db::encodeFieldValue(*kjcg, rec.data(), mark, db::Value::fromBytes("1"));
            kjcg->writeRow(r, rec, {});
        }
        kjcg->sync();
    } catch (const base::Error &e) {
        m_prompt.failure(e, platform::PromptCaption);
        return false;
    }
    // The package's name as it stands in the folder (an older one written
    // as "CGSBQY.ARJ" keeps its letters when it is overwritten).
    m_prompt.notice(QStringLiteral("你已打包成功!文件在") + QDir::toNativeSeparators(folder)
                    + QFileInfo(package).fileName());
    return true;
}

} // namespace exchange
