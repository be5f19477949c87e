// Loading the unpacked text files into the staging tables.

#include "exchange/importer.h"

#include "data/rows.h"
#include "data/schema.h"
#include "db/database.h"
#include "exchange/format.h"
#include "exchange/importshared.h"
#include "platform/core/syserror.h"

#include <QFile>

namespace exchange {

using namespace import;
using data::Store;
using data::SubTable;

bool Importer::load()
{
    // Without an unpacked package nothing is read and no message is shown.
    if (!m_unpacked)
        return false;
    const QString folder = m_unpacked->path();
    // Only the first six exchange names are looked for, and five of them are enough, so any one of
    // the six may be absent.
    const QStringList names = exchangeTables().mid(0, 6);
    QStringList present;
    for (const QString &n : names) {
        if (!db::resolveFileName(folder, n + QStringLiteral(".txt")).isEmpty())
            present << n;
    }
    if (present.size() < 5) {
        m_prompt.notice(QStringLiteral("文件的格式不正确"));
        return false;
    }

    // Read and convert every file before a single row is written.  The
    // progress runs over the rows twice, converted and then written: it
    // moves from the first rows on and is full before the closing message.
    QList<data::Append> rows;
    QList<data::TablePtr> tables;
    QList<QPair<qsizetype, int>> fileStarts; // first row of each file, exchange name index
    qsizetype total = 0;
    // The maximum is twice the row count, once for converting and once for writing; it is at least
    // 1, so an empty load never reports a maximum of zero.
    const auto progress = [&](qsizetype done) { m_prompt.step(int(done), int(std::max<qsizetype>(2 * total, 1))); };
    try {
        struct FileRows {
            int index;
            QString fileName;
            data::TablePtr table;
            QList<TextRow> rows;
        };
        QList<FileRows> files;
        for (const QString &n : present) {
            const int fileIndex = int(names.indexOf(n));
            const QString fileName = n.toUpper() + QStringLiteral(".TXT");
            QFile f(db::resolveFileName(folder, n + QStringLiteral(".txt")));
            if (!f.open(QIODevice::ReadOnly))
                throw ArchiveError(
                    QStringLiteral("无法读取%1：%2").arg(fileName, platform::systemErrorText(f.errorString())));
            const data::TablePtr t = data::openTableFile(m_data, data::stagingFileName(n.toUpper()));
            const bool main = n == QLatin1String("KJCG");
            const bool keyed = n != QLatin1String("unit");
            // KJCG is read in TrailingTab style and "unit" in QuotedLast style; every other file
            // is read in PlainLast style.
            const LineStyle style = main    ? LineStyle::TrailingTab
                                    : keyed ? LineStyle::PlainLast
                                            : LineStyle::QuotedLast;
            // The staging table's field count is the column count, so a line with more values than
            // the table has fields throws FormatError before any row is written.
            files.append({fileIndex, fileName, t, readExchangeText(f.readAll(), t->schema().count(), fileName, style)});
            total += files.last().rows.size();
        }
        progress(0);
        // The date is taken once, so every main record in this load gets the same arrival date.
        const QDate today = m_prompt.date();
        for (FileRows &file : files) {
            const QString &n = names.at(file.index);
            const QString &fileName = file.fileName;
            const data::TablePtr &t = file.table;
            m_prompt.atFile(file.index);
            // Records where this file's rows begin in `rows`, so the write phase can tell which
            // file a written row came from.
            fileStarts.append({rows.size(), file.index});
            tables << t;
            const bool main = n == QLatin1String("KJCG");
            const bool keyed = n != QLatin1String("unit");
            const int approval = main ? data::fieldIndex(*t, "ITEM_121") : -1;
            const int keyCol = keyed ? data::fieldIndex(*t, data::kKeyField) : -1;
            const int regionCol = keyed ? data::fieldIndex(*t, data::kRegionField) : -1;
            const int kindCol = main ? data::fieldIndex(*t, "ITEM_CGLB") : -1;
            const int nameCol = main ? data::fieldIndex(*t, "ITEM_3") : -1;
            for (TextRow &r : file.rows) {
                // The location text is built only when a message needs it; for the main file it
                // also quotes the record's name.
                const auto where = [&] {
                    QString s = QStringLiteral("%1 第%2行").arg(fileName).arg(r.line);
                    if (main)
                        s += QStringLiteral("（“%1”）").arg(shown(r.values[nameCol].trimmed()));
                    return s;
                };
                if (main)
                    r.values[approval] = arrivalApprovalDate(r.values[approval], today);
                if (keyed) {
                    r.values[keyCol] = r.values[keyCol].trimmed();
                    r.values[regionCol] = r.values[regionCol].trimmed();
                }
                if (rows.size() % 100 == 0)
                    progress(rows.size());
                // Every value is fitted to its field before any is quoted.
                data::PreparedRow prepared;
                try {
                    // A value its field cannot take stops the whole load here; since nothing has
                    // been written yet, the staging tables stay as they were.
                    prepared = data::prepareRow(*t, r.values);
                } catch (const db::EngineError &e) {
                    throw ArchiveError(QStringLiteral("%1：%2").arg(where(), e.message()));
                }
                if (keyed) {
                    if (!isValidRecordKey(r.values[keyCol]))
                        throw ArchiveError(QStringLiteral("%1：成果编号“%2”不正确，应为四位年份加六位序号。")
                                               .arg(where(), shown(r.values[keyCol])));
                    if (!isValidRegion(r.values[regionCol]))
                        throw ArchiveError(
                            QStringLiteral("%1：地区代码“%2”不正确。").arg(where(), shown(r.values[regionCol])));
                }
                if (main) {
                    const QByteArray kind = r.values[kindCol].trimmed();
                    if (kind != "1" && kind != "2" && kind != "3")
                        throw ArchiveError(QStringLiteral("%1：成果类型“%2”不正确。").arg(where(), shown(kind)));
                }
                rows.append({t.get(), std::move(prepared)});
            }
        }
    } catch (const base::Error &e) {
        m_prompt.failure(e, kNote, QStringLiteral("导入包未导入。"));
        return false;
    }
    try {
        int shownFile = -1;
        // Picks the last file whose first row is at or before `next`, skipping a file that gave no
        // rows at the very end; atFile is called only when the file changes.
        const auto announce = [&](qsizetype next) {
            int at = -1;
            for (const auto &f : fileStarts)
                if (f.first <= next && f.first < rows.size())
                    at = f.second;
            if (at >= 0 && at != shownFile)
                m_prompt.atFile(shownFile = at);
        };
        announce(0);
        progress(rows.size());
        data::appendRows(rows, [&](int done, int count) {
            // `done` is held at most at the last row's index, so the final callback still names
            // the last file with rows.
            announce(std::min<qsizetype>(done, count - 1));
            progress(total + done);
        });
        progress(2 * total);
    } catch (const base::Error &e) {
        // appendAll has taken back every row this load wrote.
        m_prompt.failure(e, kNote, QStringLiteral("导入包未导入。"));
        return false;
    }
    for (const data::TablePtr &t : tables)
        t->sync();
    // Numbering runs only after every table is synced, and it covers all live staged rows, not
    // just those from this load.
    renumber();
    // An empty result is reported but still counts as a finished load, so true is returned.
    if (stagedRows().isEmpty())
        m_prompt.notice(QStringLiteral("导入的文件为空表！"));
    m_unpacked.reset(); // the text files go with the private folder
    m_prompt.notice(QStringLiteral("导入完毕！"));
    return true;
}

} // namespace exchange
