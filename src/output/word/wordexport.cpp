/*
 * Exports one record into a Word document. exportWord asks the host to confirm, finds the form's
 * template in the data folder, computes the bookmark texts from the record and the code tables,
 * creates a new numbered .docx, fills it from the template, reports any bookmarks the template
 * lacks, then tries to open the result. The record itself is gathered beforehand by
 * snapshotCurrentRecord through its own queries, keyed by ITEM_4 and ITEM_DQDM. Opening goes from
 * soffice to xdg-open to a message giving the path; the fallbacks handed to the host run later if
 * a started program soon fails.
 */
#include "output/word/wordexport.h"

#include "data/dm.h"
#include "data/records.h"
#include "db/dataset.h"
#include "db/error.h"
#include "output/word/docxfiller.h"
#include "platform/core/captions.h"
#include "platform/core/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace word {

namespace {

// The template's file in the data folder, its name's letter case aside.
QString findTemplate(const QString &dataFolder, const QString &name)
{
    // The exact name is tried first; only then is the folder scanned ignoring letter case, and the
    // first match in listing order wins. The empty result is what exportWord reports as a missing
    // template.
    const QDir dir(dataFolder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files))
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return fi.filePath();
    return QString();
}

QString rowText(db::Dataset &ds, int field) { return ds.field(field).asString(); }

// WordRow lowercases the field names, so later lookups such as "ITEM_4" match whatever case the
// dataset uses.
WordRow currentRow(db::Dataset &ds)
{
    WordRow row;
    const QStringList names = ds.fieldNames();
    for (int i = 0; i < names.size(); ++i)
        row.set(names[i], rowText(ds, i));
    return row;
}

// The statement must use the named parameters :item_4 and :item_dqdm, which is what the where
// clause built in snapshotCurrentRecord does. Rows come back in the statement's own order.
QList<WordRow> selectRows(const QString &dataFolder, const QString &statement, const QString &key,
                          const QString &region)
{
    db::Query q;
    q.setDatabaseName(dataFolder);
    q.setSQL(statement);
    q.setParam(QStringLiteral("item_4"), key);
    q.setParam(QStringLiteral("item_dqdm"), region);
    q.open();
    QList<WordRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows << currentRow(q);
    q.close();
    return rows;
}

// Every row of a table in the order of its rows (those the filter lets
// through, when one is given).
void readTable(const QString &dataFolder, const QString &table, const std::function<void(db::Table &)> &each,
               const QString &filter = QString())
{
    db::Table t;
    t.setDatabaseName(dataFolder);
    t.setTableName(table);
    // An empty filter leaves the table unfiltered, so every row reaches the callback.
    if (!filter.isEmpty()) {
        t.setFilter(filter);
        t.setFiltered(true);
    }
    t.open();
    for (t.first(); !t.eof(); t.next())
        each(t);
    t.close();
}

// Lets loadCodeTables skip the optional classification tables when their files are absent,
// whatever their letter case.
bool tableExists(const QString &dataFolder, const QString &file)
{
    const QDir dir(dataFolder);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files))
        if (fi.fileName().compare(file, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A new, empty file for a document in `folder` (made when missing): the
// name itself, else the name numbered "(2)", "(3)" ...  A file already there
// is never touched.  Empty, with the reason in `problem`, when the folder or
// the file cannot be made.
QString newDocumentFile(const QString &folder, const QString &name, QString &problem)
{
    if (!QDir().mkpath(folder)) {
        // errno is read straight after the failure, before any other call can overwrite it.
        const int code = errno;
        problem = QStringLiteral("无法建立文件夹 %1：%2")
                      .arg(QDir::toNativeSeparators(folder), platform::systemErrorText(code));
        return QString();
    }
    const QDir dir(folder);
    // n = 1 gives "name.docx" and n = 2 gives "name(2).docx". NewOnly makes open fail when the
    // file already exists, so if name.docx and name(2).docx are present the loop returns
    // name(3).docx. The QFile closes when it goes out of scope, leaving an empty file behind.
    for (int n = 1;; ++n) {
        QString path =
            dir.filePath(name + (n == 1 ? QString() : QStringLiteral("(%1)").arg(n)) + QStringLiteral(".docx"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // When open failed although nothing is at the path, the failure is not a name clash, so
        // the function stops with an error instead of looping forever. A dangling symlink counts
        // as taken, and the next number is tried.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            problem = QStringLiteral("无法在文件夹 %1 中建立Word文档：%2")
                          .arg(QDir::toNativeSeparators(folder), platform::systemErrorText(f.errorString()));
            return QString();
        }
    }
}

void tellWhere(WordHost &host, const QString &path)
{
    host.inform(QStringLiteral("没有可以显示Word文档的程序，文档已保存在：\r\n%1\r\n请用文字处理软件打开它。")
                    .arg(QDir::toNativeSeparators(path)),
                platform::NoteCaption);
}

ExportEnd openWithDesktop(WordHost &host, const QString &path)
{
    // The return value reflects only whether xdg-open started; a failure later is handled by the
    // fallback, which tells the user where the file is.
    if (host.startProgram(QStringLiteral("xdg-open"), {path}, [path](WordHost &later) { tellWhere(later, path); }))
        return ExportEnd::OpenedByDesktop;
    tellWhere(host, path);
    return ExportEnd::LeftInFolder;
}

// soffice takes the document as a new, unsaved one; the desktop's opener
// comes next; else the user is told where the document is.
ExportEnd openDocument(WordHost &host, const QString &path)
{
    // "-n" opens the document as a new, unsaved one. If soffice fails soon after starting, its
    // fallback passes the document on to the desktop opener, which has its own fallback in turn.
    if (host.startProgram(QStringLiteral("soffice"), {QStringLiteral("-n"), path},
                          [path](WordHost &later) { openWithDesktop(later, path); }))
        return ExportEnd::OpenedInWriter;
    return openWithDesktop(host, path);
}

// How many of a template's missing bookmarks the box names; the rest are in
// its details.
constexpr int kMissingNamed = 5;

void reportMissing(WordHost &host, const QString &templateName, const QStringList &missing)
{
    // With 7 missing bookmarks, the message counts 7, names the first 5 and ends with " 等。", and
    // the details list all 7. With 5 or fewer, every name is shown, there are no details, and the
    // message ends with "。".
    QString text = QStringLiteral("模板“%1”中缺少 %2 个书签，这些内容未能填入Word文档：%3")
                       .arg(templateName)
                       .arg(missing.size())
                       .arg(missing.mid(0, kMissingNamed).join(QStringLiteral("、")));
    text += missing.size() > kMissingNamed ? QStringLiteral(" 等。") : QStringLiteral("。");
    host.error(text,
               missing.size() > kMissingNamed ? QStringLiteral("缺少的书签：\n") + missing.join(u'\n') : QString());
}

} // namespace

ExportOutcome exportWord(WordHost &host, WordForm form, const QString &dataFolder, const WordRecord &record,
                         const CodeTables *tables, const QString &folder)
{
    ExportOutcome outcome;
    // On cancel the default outcome is returned, with end Cancelled and no document.
    if (!host.confirm(QStringLiteral("您确定输出word文档吗？\r\n"), platform::NoteCaption))
        return outcome;

    // The template is checked before the code tables are read, so a missing template costs no
    // table reads.
    const QString templatePath = findTemplate(dataFolder, templateFileName(form));
    if (templatePath.isEmpty()) {
        host.error(QStringLiteral("您的电脑上没有相应的报表"));
        outcome.end = ExportEnd::NoTemplate;
        return outcome;
    }

    BookmarkTexts texts;
    try {
        // `tables` is dereferenced only inside this block, where `loaded` is still alive.
        CodeTables loaded;
        if (!tables) {
            loaded = loadCodeTables(dataFolder);
            tables = &loaded;
        }
        writeBookmarks(form, record, *tables, [&texts](const QString &b, const QString &t) { texts.append({b, t}); });
    } catch (const db::EngineError &e) {
        host.error(e.message());
        outcome.end = ExportEnd::Failed;
        return outcome;
    }

    QString problem;
    // completeBaseName drops the extension, so "应用技术登记表.dot" yields "应用技术登记表.docx", or a numbered
    // variant of it.
    const QString document = newDocumentFile(folder.isEmpty() ? documentsFolder() : folder,
                                             QFileInfo(templateFileName(form)).completeBaseName(), problem);
    if (document.isEmpty()) {
        host.error(problem);
        outcome.end = ExportEnd::Failed;
        return outcome;
    }
    const FillResult filled = fillDocument(templatePath, document, texts);
    if (!filled.ok) {
        // Only the file just created here is removed, which frees its numbered name for the next
        // export.
        QFile::remove(document);
        host.error(QStringLiteral("无法生成Word文档：") + filled.error);
        outcome.end = ExportEnd::Failed;
        return outcome;
    }
    // The path is set before the missing-bookmark report and the opening step, so the outcome
    // names the file even when nothing can show it.
    outcome.document = document;
    // Missing bookmarks do not stop the export; the document is kept and opened anyway.
    if (!filled.missing.isEmpty())
        reportMissing(host, templateFileName(form), filled.missing);
    outcome.end = openDocument(host, document);
    return outcome;
}

ExportOutcome exportRegistrationWord(WordHost &host, const QString &dataFolder, const WordRecord &record)
{
    return exportWord(host, registrationForm(record), dataFolder, record);
}

ExportOutcome exportAppraisalApplicationWord(WordHost &host, const QString &dataFolder, const WordRecord &record)
{
    return exportWord(host, WordForm::AppraisalApplication, dataFolder, record);
}

ExportOutcome exportAppraisalCertificateWord(WordHost &host, const QString &dataFolder, const WordRecord &record)
{
    return exportWord(host, WordForm::AppraisalCertificate, dataFolder, record);
}

QString documentsFolder()
{
    // The folder is not created here; newDocumentFile creates it when it is missing.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Sorvel"));
}

WordRecord snapshotCurrentRecord(TDM &dm)
{
    WordRecord rec;
    // A closed or empty dataset yields a record with no fields and no rows.
    if (!dm.Qrykjcg.isActive() || dm.Qrykjcg.isEmpty())
        return rec;
    rec.record = currentRow(dm.Qrykjcg);
    const QString key = rec.record[QStringLiteral("ITEM_4")];
    const QString region = rec.record[QStringLiteral("ITEM_DQDM")];
    const QString folder = DataPath;
    const QString where = QStringLiteral(" where item_4=:item_4 and item_dqdm=:item_dqdm");
    // Organisations are read through a filtered table cursor so that they keep the table's row
    // order. Persons and committee are sorted by their item fields, and patents come in whatever
    // order the query returns.
    rec.organisations = organisationsInTableOrder(folder, key, region);
    rec.persons = selectRows(
        folder, QStringLiteral("select * from cgwcr") + where + QStringLiteral(" order by item_187"), key, region);
    rec.committee = selectRows(
        folder, QStringLiteral("select * from jdwyhmd") + where + QStringLiteral(" order by item_194"), key, region);
    rec.patents = selectRows(folder, QStringLiteral("select * from zlqk") + where, key, region);
    return rec;
}

QList<WordRow> organisationsInTableOrder(const QString &dataFolder, const QString &key, const QString &region)
{
    QList<WordRow> rows;
    readTable(
        dataFolder, QStringLiteral("cgwcdw.dbf"), [&rows](db::Table &t) { rows << currentRow(t); },
        data::recordFilter(key, region));
    return rows;
}

CodeTables loadCodeTables(const QString &dataFolder)
{
    CodeTables t;
    readTable(dataFolder, QStringLiteral("zdxx.dbf"), [&t](db::Table &z) {
        t.addDict(z.fieldByName(QStringLiteral("zddm")).asString(), z.fieldByName(QStringLiteral("xxdm")).asString(),
                  z.fieldByName(QStringLiteral("xxmc")).asString());
    });
    readTable(dataFolder, QStringLiteral("province.dbf"), [&t](db::Table &p) {
        t.addProvince(p.fieldByName(QStringLiteral("Province_i")).asString(),
                      p.fieldByName(QStringLiteral("Province_n")).asString());
    });
    readTable(dataFolder, QStringLiteral("lsbw.dbf"), [&t](db::Table &m) {
        t.addMinistry(m.fieldByName(QStringLiteral("Bwdm")).asString(),
                      m.fieldByName(QStringLiteral("Bwmc")).asString());
    });
    // The table is marked present before its rows are read, so an existing but empty table gives
    // subject() an empty name rather than nullopt.
    if (tableExists(dataFolder, QStringLiteral("xkfl.dbf"))) {
        t.markSubjectsPresent();
        readTable(dataFolder, QStringLiteral("xkfl.dbf"), [&t](db::Table &s) {
            t.addSubject(s.fieldByName(QStringLiteral("xxdm")).asString(),
                         s.fieldByName(QStringLiteral("xxmc")).asString());
        });
    }
    if (tableExists(dataFolder, QStringLiteral("ztflh.dbf"))) {
        t.markLibraryPresent();
        readTable(dataFolder, QStringLiteral("ztflh.dbf"), [&t](db::Table &s) {
            t.addLibraryClass(s.fieldByName(QStringLiteral("xxdm")).asString(),
                              s.fieldByName(QStringLiteral("xxmc")).asString());
        });
    }
    return t;
}

} // namespace word
