/*
 * Replaces one of the code tables listed by codeTables, either from an ARJ update package or from
 * a ready table file. Both ways first build or check the new table apart from the live one, then
 * call swapIn. swapIn has the program release the table, replaces the file, and has the table
 * reopened whether or not the replacement threw. Errors of type base::Error are shown through the
 * prompt with the note that the table is unchanged, and the method returns false.
 */
#include "exchange/codeupdate.h"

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
#include <QTemporaryDir>

namespace exchange {

namespace {
const QString kUnchanged = QStringLiteral("代码表未更改。");
} // namespace

// Built on the first call and kept for the program's life; the index passed to the update methods
// selects an entry.
const QList<CodeTable> &codeTables()
{
    static const QList<CodeTable> t{
        {QStringLiteral("DFJHXX.ARJ"), QStringLiteral("DFJHXX.TXT"), QStringLiteral("DFJHZDXX.DBF"),
         QStringLiteral("更新“课题来源”下级菜单成功!")},
        {QStringLiteral("ZTFLB.ARJ"), QStringLiteral("ZTFL.TXT"), QStringLiteral("ZTFLH.DBF"),
         QStringLiteral("更新“中图分类号”菜单成功!")},
        {QStringLiteral("XKFLB.ARJ"), QStringLiteral("XKFL.TXT"), QStringLiteral("XKFL.DBF"),
         QStringLiteral("更新“学科分类”菜单成功!")},
        {QStringLiteral("LSBWB.ARJ"), QStringLiteral("LSBW.TXT"), QStringLiteral("LSBW.DBF"),
         QStringLiteral("更新“隶属部委”菜单成功!")},
    };
    return t;
}

void CodeUpdater::swapIn(const CodeTable &t, const QString &newFile)
{
    if (m_release)
        m_release(t.tableFile);
    try {
        // Keeps the table file's name as it already exists in the data folder, falling back to the
        // listed name when there is none. QFileInfo drops the folder part, so replaceTableFile
        // gets a bare name.
        QString name = db::resolveFileName(m_data, t.tableFile);
        name = name.isEmpty() ? t.tableFile : QFileInfo(name).fileName();
        db::replaceTableFile(m_data, name, newFile);
    } catch (...) {
        if (m_reopen)
            m_reopen(t.tableFile);
        throw;
    }
    if (m_reopen)
        m_reopen(t.tableFile);
}

bool CodeUpdater::updateFromPackage(int index, const QString &chosenFile)
{
    const CodeTable &t = codeTables().at(index);
    // Only the end of the trimmed, upper-cased path is compared, so any path ending in the package
    // name passes, whatever its folder or letter case.
    if (!chosenFile.trimmed().toUpper().endsWith(t.package)) {
        m_prompt.message(QStringLiteral("请选择正确导入包,名字是") + t.package + QStringLiteral("!"),
                         platform::AttentionCaption);
        return false;
    }
    try {
        // The work folder, with the unpacked member and the built table, is removed when work goes
        // out of scope at the end of the try block.
        QTemporaryDir work(platform::workFolderTemplate(QStringLiteral("codes")));
        if (!work.isValid())
            throw ArchiveError(QStringLiteral("无法建立临时文件夹"));
        const QString unpacked = work.filePath(QStringLiteral("in"));
        QDir().mkpath(unpacked);
        m_archiver.extract(chosenFile.trimmed(), unpacked);
        const QString member = db::resolveFileName(unpacked, t.member);
        if (member.isEmpty())
            throw ArchiveError(QStringLiteral("更新包中没有文件") + t.member + QStringLiteral("。"));
        QFile f(member);
        if (!f.open(QIODevice::ReadOnly))
            throw ArchiveError(
                QStringLiteral("无法读取%1：%2").arg(t.member, platform::systemErrorText(f.errorString())));
        // The new table has the program's layout of the code table.
        const QVector<db::FieldDef> &columns = data::schemaFor(t.tableFile).fields;
        // The column count comes from the program's schema for the table, so short text rows are
        // padded and rows with too many values are refused.
        const QList<TextRow> rows = readExchangeText(f.readAll(), int(columns.size()), t.member, LineStyle::PlainLast);

        // The new table is built whole beside, then swapped in.
        const QString built = work.filePath(t.tableFile);
        db::TableFile::createFile(built, columns);
        {
            const data::TablePtr nt = db::TableFile::open(built, true);
            QList<data::Append> out;
            for (const TextRow &r : rows) {
                try {
                    // An engine error on a row is rethrown as ArchiveError naming the member file
                    // and its text line.
                    out.append({nt.get(), data::prepareRow(*nt, r.values)});
                } catch (const db::EngineError &e) {
                    throw ArchiveError(QStringLiteral("%1 第%2行：%3").arg(t.member).arg(r.line).arg(e.message()));
                }
            }
            // Rows are appended only after every row has converted, so a bad line leaves the live
            // table untouched.
            data::appendRows(out);
            nt->sync();
        }
        swapIn(t, built);
    } catch (const base::Error &e) {
        m_prompt.failure(e, platform::NoteCaption, kUnchanged);
        return false;
    }
    m_prompt.notice(QStringLiteral("导入更新成功！"));
    return true;
}

bool CodeUpdater::updateFromFile(int index, const QString &chosenFile)
{
    const CodeTable &t = codeTables().at(index);
    // The upper-cased path must end with a slash and the table file's name, e.g.
    // "/home/u/dfjhzdxx.dbf" passes for DFJHZDXX.DBF, while a name with no folder part is refused.
    if (!chosenFile.toUpper().endsWith(QLatin1Char('/') + t.tableFile)) {
        m_prompt.notice(QStringLiteral("请选择正确的文件（%1）！").arg(t.tableFile));
        return false;
    }
    const QString target = db::resolveFileName(m_data, t.tableFile);
    const QFileInfo source(chosenFile);
    // canonicalFilePath gives an empty string for a missing file, so the existence test keeps two
    // missing paths from comparing equal.
    if (!target.isEmpty() && source.exists() && source.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        m_prompt.message(QStringLiteral("所选文件就是正在使用的代码表，不能用它更新自己。"),
                         platform::AttentionCaption);
        return false;
    }
    try {
        if (!source.exists())
            throw db::EngineError(QStringLiteral("文件%1不存在").arg(QDir::toNativeSeparators(chosenFile)));
        {
            // Opening the file shows it reads as a table; layoutMismatch then compares its columns
            // with the expected schema. The probe's lifetime ends with the block, before the swap.
            const data::TablePtr probe = db::TableFile::open(source.absoluteFilePath(), false);
            const QString mismatch = data::layoutMismatch(data::schemaFor(t.tableFile), probe->schema().fields,
                                                          QStringLiteral("文件") + source.fileName());
            if (!mismatch.isEmpty())
                throw db::EngineError(mismatch + QStringLiteral("，与代码表%1的格式不符").arg(t.tableFile));
        }
        swapIn(t, source.absoluteFilePath());
    } catch (const base::Error &e) {
        m_prompt.failure(e, platform::NoteCaption, kUnchanged);
        return false;
    }
    m_prompt.notice(t.success);
    return true;
}

} // namespace exchange
