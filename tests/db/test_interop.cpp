// Tables written by the engine read the same in other dBASE readers, and
// tables other writers made read correctly here.  Needs python3 with the
// dbfread and dbf packages; skipped without them.

#include "dbtestutil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <random>

using namespace db;
using namespace dbtest;

namespace {

// QProcess needs a QCoreApplication; one is made only if none exists, and argc and argv are static
// because the application keeps using them.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "db_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Runs a python snippet; returns its standard output, or fails the test.
QByteArray runPython(const QString &python, const QString &script, const QStringList &args, bool *ok)
{
    // Waits up to 60 seconds; on failure the child's stderr goes into the test failure. Callers
    // first call pythonWith, which creates the application QProcess needs.
    QProcess p;
    p.start(python, QStringList{"-c", script} + args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        ADD_FAILURE() << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

// The first python3 that has the module, or an empty text.
QString pythonWith(const char *module)
{
    ensureApp();
    // Tries python3 on the PATH, then /usr/bin/python3; a candidate counts only if importing the
    // module exits 0 within 30 seconds.
    for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess p;
        p.start(candidate, {"-c", QStringLiteral("import %1").arg(QLatin1String(module))});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return QString();
}

class InteropTest : public DataFolder {};

// A long memo of Chinese text, written and read on both sides.
const QString kLongMemo = QString(QStringLiteral("本成果研制了新型节能装置，经测试节电率达百分之三十。")).repeated(30);

TEST_F(InteropTest, OtherReadersReadWhatTheEngineWrites)
{
    const QString python = pythonWith("dbfread");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with dbfread is not installed";

    // The engine writes four rows with blank number, date and memo values in some of them, then
    // deletes one row.
    create("kjcg.dbf",
           {fld("NAME", 'C', 20), fld("AMOUNT", 'N', 12, 2), fld("CNT", 'N', 8), fld("BORN", 'D'), fld("NOTE", 'M')});
    fill("kjcg", {"NAME", "AMOUNT", "CNT", "BORN", "NOTE"},
         {{QStringLiteral("张三丰"), "12.5", "7", "2009-03-15", kLongMemo},
          {QStringLiteral("李四"), "0.3", "-3", "", ""},
          {QStringLiteral("王五（删除）"), "1", "1", "2000-01-01", QStringLiteral("删掉的备注")},
          {QStringLiteral("赵六"), "", "", "", QStringLiteral("短备注：测试")}});
    {
        auto t = open("kjcg");
        // The inner block ends t before the python reader opens the file.
        ASSERT_TRUE(t->locate("NAME", QStringLiteral("王五（删除）")));
        t->deleteRecord();
    }

    // Strict decoding makes dbfread fail on any byte it cannot decode; "fromfile" passes no
    // encoding, so dbfread chooses one from the file itself.
    const QString script = QStringLiteral(R"(
import sys, json, dbfread
kw = {'char_decode_errors': 'strict'}
if sys.argv[2] == 'gbk':
    kw['encoding'] = 'gbk'
t = dbfread.DBF(sys.argv[1], **kw)
conv = lambda r: {k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()}
print(json.dumps({'encoding': t.encoding, 'records': [conv(r) for r in t],
                  'deleted': [conv(r) for r in t.deleted]}))
)");
    for (const QString &mode : {QStringLiteral("gbk"), QStringLiteral("fromfile")}) {
        SCOPED_TRACE(mode.toStdString());
        bool ok = false;
        const QByteArray out = runPython(python, script, {path("kjcg.dbf"), mode}, &ok);
        ASSERT_TRUE(ok);
        const QJsonObject doc = QJsonDocument::fromJson(out).object();
        ASSERT_FALSE(doc.isEmpty()) << out.constData();
        // In both modes the reported encoding must be gbk or cp936, so the file the engine wrote
        // must show that code page.
        EXPECT_TRUE(QStringList({"gbk", "cp936"}).contains(doc["encoding"].toString()))
            << qPrintable(doc["encoding"].toString());

        const QJsonArray recs = doc["records"].toArray();
        // The deleted row is absent from the records and, with its memo, present in the deleted
        // list.
        ASSERT_EQ(recs.size(), 3);
        const QJsonObject a = recs[0].toObject(), b = recs[1].toObject(), c = recs[2].toObject();
        EXPECT_EQ(a["NAME"].toString(), QStringLiteral("张三丰"));
        EXPECT_DOUBLE_EQ(a["AMOUNT"].toDouble(), 12.5);
        EXPECT_EQ(a["CNT"].toInt(), 7);
        EXPECT_EQ(a["BORN"].toString(), "2009-03-15");
        EXPECT_EQ(a["NOTE"].toString(), kLongMemo);
        EXPECT_EQ(b["NAME"].toString(), QStringLiteral("李四"));
        EXPECT_DOUBLE_EQ(b["AMOUNT"].toDouble(), 0.3);
        EXPECT_EQ(b["CNT"].toInt(), -3);
        // Blank date and number fields come back as null; a blank memo as null or empty.
        EXPECT_TRUE(b["BORN"].isNull());
        EXPECT_TRUE(b["NOTE"].isNull() || b["NOTE"].toString().isEmpty());
        EXPECT_EQ(c["NAME"].toString(), QStringLiteral("赵六"));
        EXPECT_TRUE(c["AMOUNT"].isNull() && c["CNT"].isNull());
        EXPECT_EQ(c["NOTE"].toString(), QStringLiteral("短备注：测试"));

        const QJsonArray del = doc["deleted"].toArray();
        ASSERT_EQ(del.size(), 1);
        EXPECT_EQ(del[0].toObject()["NAME"].toString(), QStringLiteral("王五（删除）"));
        EXPECT_EQ(del[0].toObject()["NOTE"].toString(), QStringLiteral("删掉的备注"));
    }
}

TEST_F(InteropTest, EngineReadsTablesOtherWritersMade)
{
    const QString python = pythonWith("dbf");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with dbf is not installed";

    // The dbf package writes a dBASE III table with the cp936 code page and deletes its second
    // row.
    const QString script = QStringLiteral(R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'name C(20); amount N(10,2); cnt N(6,0); born D; note M', codepage='cp936', dbf_type='db3')
t.open(dbf.READ_WRITE)
memo = sys.argv[2]
t.append(('张三丰', 12.5, 7, datetime.date(2009, 3, 15), memo))
t.append(('删除的行', 1, 1, None, '删'))
t.append(('李四', 0.3, -3, None, ''))
t.append(('赵六', 100, 32767, datetime.date(2010, 12, 31), '短备注：测试'))
with t[1] as r:
    dbf.delete(r)
t.close()
)");
    bool ok = false;
    runPython(python, script, {path("pyt.dbf"), kLongMemo}, &ok);
    ASSERT_TRUE(ok);

    auto t = open("PYT");
    // The table opens without warnings, and N(6,0) maps to the SmallInt kind.
    EXPECT_TRUE(t->warnings().isEmpty()) << qPrintable(t->warnings().join('\n'));
    EXPECT_EQ(t->fieldByName("cnt").kind(), FieldKind::SmallInt);
    // The deleted row is skipped, and 32767 reads back unchanged.
    EXPECT_EQ(rowsOf(*t, {"NAME", "AMOUNT", "CNT", "BORN"}),
              QStringList({QStringLiteral("张三丰|12.5|7|2009-03-15"), QStringLiteral("李四|0.3|-3|"),
                           QStringLiteral("赵六|100|32767|2010-12-31")}));
    EXPECT_EQ(rowsOf(*t, {"NOTE"}), QStringList({kLongMemo, "", QStringLiteral("短备注：测试")}));
    // Moves to the second visible row, whose empty memo reads as a null field.
    t->first();
    t->next();
    EXPECT_TRUE(t->fieldByName("NOTE").isNull());

    // Writing back into the other writer's table keeps it readable there.
    t->edit();
    t->fieldByName("NOTE").setAsString(QStringLiteral("补充的备注"));
    t->post();
    t->close();
    const QString check = QStringLiteral(R"(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
print(json.dumps([r['NOTE'] for r in t]))
)");
    // The read-back runs only if the same python also has dbfread; otherwise that part is skipped
    // without failing.
    if (pythonWith("dbfread") == python) {
        const QByteArray out = runPython(python, check, {path("pyt.dbf")}, &ok);
        ASSERT_TRUE(ok);
        const QJsonArray notes = QJsonDocument::fromJson(out).array();
        ASSERT_EQ(notes.size(), 3) << out.constData();
        EXPECT_EQ(notes[0].toString(), kLongMemo);
        EXPECT_EQ(notes[1].toString(), QStringLiteral("补充的备注"));
    }
}

TEST_F(InteropTest, ARepairedTableReadsBackWithAStrictGbkDecoder)
{
    const QString python = pythonWith("dbfread");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with dbfread is not installed";

    // Forty memos, then a memo file full of garbage but for the first memo
    // and a second one that has the form of GBK but a character GBK lacks.
    create("kjcg.dbf", {fld("NAME", 'C', 20), fld("NOTE", 'M')});
    QVector<QStringList> rows;
    for (int i = 0; i < 40; ++i)
        rows << QStringList{QStringLiteral("第%1项").arg(i), QStringLiteral("第%1条备注").arg(i)};
    fill("kjcg", {"NAME", "NOTE"}, rows);
    QByteArray memo = readFile(path("kjcg.dbt"));
    // A fixed seed keeps the garbage bytes, and so the dropped count, the same on every run.
    std::mt19937 random(20261212);
    for (qsizetype i = 1024; i < memo.size(); ++i)
        memo[i] = char(random() % 256);
    // Eight set bytes at offset 1024 stand at the second memo, as the comment above describes.
    memo.replace(1024, 8, QByteArray("\xB1\xB8\xD7\xA2\xAA\xA1\x1A\x1A", 8));
    writeFile(path("kjcg.dbt"), memo);

    // The damaged table cannot be opened until it is repaired.
    EXPECT_THROW(TableFile::open(path("kjcg.dbf"), false), TableDamagedError);
    const QStringList mended = TableFile::repair(path("kjcg.dbf"));
    ASSERT_FALSE(mended.isEmpty());
    EXPECT_TRUE(mended.last().contains(QStringLiteral("条备注不是文字"))) << qPrintable(mended.join('\n'));
    // repair's last message starts with the number of memos dropped as not text.
    const int dropped = mended.last().section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GE(dropped, 20) << qPrintable(mended.last());

    const QString script = QStringLiteral(R"(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], encoding='gbk', char_decode_errors='strict')
print(json.dumps([[r['NAME'], r['NOTE']] for r in t]))
)");
    bool ok = false;
    // A strict GBK reader must read the repaired table without error.
    const QByteArray out = runPython(python, script, {path("kjcg.dbf")}, &ok);
    ASSERT_TRUE(ok) << "a strict GBK reader refused the repaired table";
    const QJsonArray read = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(read.size(), 40) << out.constData();
    EXPECT_EQ(read[0].toArray()[1].toString(), QStringLiteral("第0条备注"));
    // The second memo, with the character GBK lacks, must have been emptied.
    EXPECT_TRUE(read[1].toArray()[1].toString().isEmpty()) << "a character GBK lacks is no text";
    int empty = 0;
    for (const auto &r : read)
        empty += r.toArray()[1].toString().isEmpty() ? 1 : 0;
    // The empty memos counted here must equal repair's reported number.
    EXPECT_EQ(empty, dropped) << "every memo dropped is counted, and only those";
}

} // namespace
