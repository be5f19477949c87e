// Table files on disk: field types and their text forms, values that do not
// fit, file names in any letter case, headers that disagree with the file,
// damaged headers, packing (a process dying mid-pack included) and table
// replacement.

#include "dbtestutil.h"

#include <QFileInfo>

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace db;
using namespace dbtest;

namespace {

class TableFileTest : public DataFolder {};

// Runs f and returns the message of the EngineError it throws, or an empty string when f returns
// normally; exceptions of any other type pass through to the caller.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EngineError &e) {
        return e.message();
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Field types

TEST_F(TableFileTest, TextAndNumberFieldsReadInTheirTextForms)
{
    // The kind checks that follow pin how N fields map by shape: N(12,4) is Float, N(6) is
    // SmallInt, N(10) is Integer, and N(12) with no decimals is Float too.
    create("t.dbf", {fld("NAME", 'C', 20), fld("AMOUNT", 'N', 12, 4), fld("SMALL", 'N', 6), fld("BIG", 'N', 10),
                     fld("WIDE", 'N', 12)});
    {
        auto t = open("t");
        EXPECT_EQ(t->fieldByName("amount").kind(), FieldKind::Float);
        EXPECT_EQ(t->fieldByName("small").kind(), FieldKind::SmallInt);
        EXPECT_EQ(t->fieldByName("big").kind(), FieldKind::Integer);
        EXPECT_EQ(t->fieldByName("wide").kind(), FieldKind::Float);

        t->append();
        // The trailing spaces are not kept: the row reads back as 张三, and the raw value equals the
        // GBK bytes of the trimmed name.
        t->fieldByName("NAME").setAsString(QStringLiteral("张三  "));
        // 0.1 + 0.2 is not exactly 0.3 as a double, but with four decimals in N(12,4) it is
        // written as 0.3000 and reads back as 0.3.
        t->fieldByName("AMOUNT").setAsFloat(0.1 + 0.2);
        // -32768 and 32767 are the edges a SmallInt accepts; the next test shows 32768 and -32769
        // refused.
        t->fieldByName("SMALL").setAsInteger(-32768);
        t->fieldByName("BIG").setAsInteger(2147483647);
        // Eleven digits exceed a 32-bit integer, yet the text is accepted because N(12) without
        // decimals is a Float field.
        t->fieldByName("WIDE").setAsString("12345678901");
        t->post();
        t->append();
        // A name of spaces only is stored but reads back as null on this row.
        t->fieldByName("NAME").setAsString("   ");
        t->fieldByName("AMOUNT").setAsFloat(12.5);
        t->fieldByName("SMALL").setAsInteger(32767);
        t->post();
        t->append();
        // The fields this row never sets read back as empty.
        t->fieldByName("AMOUNT").setAsFloat(3);
        t->post();
    }
    // Read after the scope above has closed the table, so the posted rows are on disk.
    const QByteArray raw = readFile(path("t.dbf"));
    // The substring is 0.3000 preceded by spaces; it matches only if the four decimals were
    // written out rather than trimmed.
    EXPECT_TRUE(raw.contains("    0.3000")) << "N(12,4) keeps its decimals on disk";

    // Opened by upper-case name and extension, yet it reaches the file created as t.dbf.
    auto t = open("T.DBF");
    EXPECT_EQ(rowsOf(*t, {"NAME", "AMOUNT", "SMALL", "BIG", "WIDE"}),
              QStringList({QStringLiteral("张三|0.3|-32768|2147483647|12345678901"), "|12.5|32767||", "|3|||"}));
    t->first();
    // value().text holds the stored bytes in GBK, already stripped of the padding.
    EXPECT_EQ(t->fieldByName("NAME").value().text, gbkBytes(QStringLiteral("张三")));
    t->next();
    EXPECT_TRUE(t->fieldByName("NAME").isNull());
    EXPECT_TRUE(t->fieldByName("BIG").isNull());
    EXPECT_EQ(t->fieldByName("SMALL").asInteger(), 32767);
    EXPECT_DOUBLE_EQ(t->fieldByName("AMOUNT").asFloat(), 12.5);
}

TEST_F(TableFileTest, ValuesThatDoNotFitAreRefusedAndChangeNothing)
{
    // MONEY is N(5,2), so the widest value it takes is five characters such as 99.99.
    create("kjcg.DBF", {fld("ITEM_4", 'C', 10), fld("SHORT", 'C', 5), fld("MONEY", 'N', 5, 2), fld("SMALL", 'N', 6),
                        fld("BIG", 'N', 8)});
    fill("kjcg", {"ITEM_4", "SHORT", "MONEY", "SMALL", "BIG"}, {{"2009001", QStringLiteral("原值"), "1.5", "7", "8"}});
    auto t = open("kjcg");
    t->edit();
    // Each of these characters takes two GBK bytes: two characters need 4 bytes and fit C(5),
    // while three need 6 and do not.
    t->fieldByName("SHORT").setAsString(QStringLiteral("测试")); // 4 GBK bytes fit C(5)

    // The lower-case field name still reaches SHORT; the message must name the table, the field
    // and the refused text.
    const QString msg = messageOf([&] { t->fieldByName("short").setAsString(QStringLiteral("测试中")); });
    EXPECT_TRUE(msg.contains("kjcg", Qt::CaseInsensitive)) << qPrintable(msg);
    EXPECT_TRUE(msg.contains("SHORT")) << qPrintable(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("测试中"))) << qPrintable(msg);
    // The refused assignment left the value set before it in place.
    EXPECT_EQ(t->fieldByName("SHORT").asString(), QStringLiteral("测试"));

    // Asserts that putting v into the named field throws EngineError, logging the field and value
    // on failure.
    auto refused = [&](const char *field, const Value &v) {
        EXPECT_THROW(t->fieldByName(field).setValue(v), EngineError) << field << " " << qPrintable(v.toString());
    };
    refused("MONEY", Value::fromNumber(123.45)); // "123.45" needs 6 of 5
    // Rounded to two decimals 99.999 becomes 100.00, six characters in a five-wide field.
    refused("MONEY", Value::fromNumber(99.999)); // rounds to "100.00"
    refused("MONEY", Value::fromString("abc"));
    refused("SMALL", Value::fromNumber(32768));
    refused("SMALL", Value::fromNumber(-32769));
    // 1.5 has a fraction, which a SmallInt field does not keep.
    refused("SMALL", Value::fromNumber(1.5));
    refused("BIG", Value::fromNumber(123456789)); // 9 digits in N(8,0)
    // Decimals the field does not keep are refused, never rounded away;
    // trailing zeros are no decimals.
    for (const char *more : {"0.001", "1.505", "0.00001"}) {
        // Each of these texts needs three or more decimals; the message must name MONEY and say
        // that only 2 decimals are kept.
        const QString m = messageOf([&] { t->fieldByName("MONEY").setAsString(QString::fromLatin1(more)); });
        EXPECT_TRUE(m.contains("MONEY") && m.contains(QStringLiteral("只保留 2 位小数"))) << qPrintable(m);
    }
    refused("MONEY", Value::fromNumber(0.00001));
    // An integer field refuses 12.5 rather than cutting off the fraction.
    refused("BIG", Value::fromString("12.5"));
    // 1.2500 is accepted because its extra digits are zeros.
    t->fieldByName("MONEY").setAsString("1.2500");
    // The double just above 0.3 is not taken as carrying a third decimal: it is accepted and reads
    // back as 0.3.
    t->fieldByName("MONEY").setAsFloat(0.1 + 0.2);
    EXPECT_EQ(t->fieldByName("MONEY").asString(), "0.3");
    t->fieldByName("MONEY").setAsString("1.5");
    // Only the value set last is posted; the refused ones never reached the row.
    t->post();
    t->close();

    auto fresh = open("kjcg");
    // After reopening, SHORT and MONEY show the accepted edits and SMALL and BIG still hold the
    // filled 7 and 8.
    EXPECT_EQ(rowsOf(*fresh, {"SHORT", "MONEY", "SMALL", "BIG"}), QStringList({QStringLiteral("测试|1.5|7|8")}));
}

TEST_F(TableFileTest, DatesAndLogicals)
{
    // A D field is created without a width here.
    create("d.dbf", {fld("NAME", 'C', 10), fld("BORN", 'D')});
    fill("d", {"NAME", "BORN"}, {{"a", "2009-03-15"}, {"b", ""}});
    // The row holds the name a padded to 10 characters followed directly by the date as the eight
    // digits 20090315.
    EXPECT_TRUE(readFile(path("d.dbf")).contains("a         20090315"));
    {
        auto t = open("d");
        EXPECT_EQ(rowsOf(*t, {"NAME", "BORN"}), QStringList({"a|2009-03-15", "b|"}));
        t->last();
        // The empty date filled into row b reads as null.
        EXPECT_TRUE(t->fieldByName("BORN").isNull());
        t->edit();
        t->fieldByName("BORN").setAsDate(QDate(2000, 2, 29));
        // February 30 is refused; February 29 set just before stays because 2000 is a leap year,
        // as the check after post shows.
        EXPECT_THROW(t->fieldByName("BORN").setAsString("2000-02-30"), EngineError);
        t->post();
        EXPECT_EQ(t->fieldByName("BORN").asDate(), QDate(2000, 2, 29));
    }

    // RawTable writes the file bytes itself, so the test can store logical values the engine is
    // not asked to write.
    RawTable raw;
    raw.fields = {fld("K", 'C', 2), fld("OK", 'L')};
    for (const char *v : {"T", "F", "Y", "n", "?", ""})
        raw.add({QString::fromLatin1(v), QString::fromLatin1(v)});
    writeFile(path("flags.dbf"), raw.bytes());
    auto t = open("flags");
    // T and Y read as T, F and n as F, while ? and empty read as empty.
    EXPECT_EQ(rowsOf(*t, {"OK"}), QStringList({"T", "F", "T", "F", "", ""}));
    t->first();
    EXPECT_TRUE(t->fieldByName("OK").asBoolean());
}

TEST_F(TableFileTest, MemosHoldChineseTextOfAnyLength)
{
    create("m.dbf", {fld("ID", 'C', 4), fld("NOTE", 'M')});
    const QString longText = QString(QStringLiteral("科技成果登记，测试备注。")).repeated(60); // 1440 GBK bytes
    // Guards the premise that the memo is longer than two 512-byte blocks, so it cannot fit a
    // short memo's space.
    ASSERT_GT(gbkBytes(longText).size(), 1024);
    fill("m", {"ID", "NOTE"},
         {{"1", QStringLiteral("短备注：节能")}, {"2", longText}, {"3", ""}, {"4", QStringLiteral("第四")}});
    {
        auto t = open("m");
        ASSERT_TRUE(t->locate("ID", "2"));
        t->edit();
        // Replaces the long memo with longer text; the new text is visible before post as well as
        // after reopening.
        t->fieldByName("NOTE").setAsString(QStringLiteral("改过的") + longText);
        EXPECT_EQ(t->fieldByName("NOTE").asString(), QStringLiteral("改过的") + longText);
        t->post();
        ASSERT_TRUE(t->locate("ID", "4"));
        t->edit();
        // Clearing a memo to empty text makes the field null, the same as the row filled with an
        // empty note.
        t->fieldByName("NOTE").setAsString("");
        t->post();
        EXPECT_TRUE(t->fieldByName("NOTE").isNull());
    }
    auto t = open("m");
    EXPECT_EQ(rowsOf(*t, {"ID", "NOTE"}),
              QStringList({QStringLiteral("1|短备注：节能"), QStringLiteral("2|改过的") + longText, "3|", "4|"}));
}

// ---------------------------------------------------------------------------
// File names

TEST_F(TableFileTest, TableNamesIgnoreLetterCase)
{
    create("kjcg.DBF", {fld("ITEM_4", 'C', 10)});
    // Filled through the name with its extension, then opened under four spellings of case and
    // extension.
    fill("kjcg.DBF", {"ITEM_4"}, {{"2009001"}});
    for (const char *name : {"KJCG", "kjcg", "Kjcg.dbf", "KJCG.DBF"}) {
        auto t = open(QString::fromLatin1(name));
        EXPECT_EQ(t->fieldByName("item_4").asString(), "2009001") << name;
    }
    // A name that matches no file in any case is refused.
    EXPECT_THROW(open("kjcg2"), EngineError);

    // Two files differing only in case: the exact name wins, others are ambiguous.
    create("zdxx.dbf", {fld("ZDDM", 'C', 10)});
    // On a case-sensitive file system both files exist side by side with different fields.
    create("ZDXX.DBF", {fld("XXDM", 'C', 10)});
    EXPECT_TRUE(open("zdxx.dbf")->findField("ZDDM"));
    EXPECT_TRUE(open("ZDXX.DBF")->findField("XXDM"));
    // Matches both files by case but neither exactly, so the open is refused and the message lists
    // both names.
    const QString msg = messageOf([&] { open("Zdxx.dbf"); });
    EXPECT_TRUE(msg.contains("zdxx.dbf") && msg.contains("ZDXX.DBF")) << qPrintable(msg);
    // Without the extension no name is exact either, so this is refused as well.
    EXPECT_THROW(open("ZDXX"), EngineError);
}

// ---------------------------------------------------------------------------
// Header and file size

RawTable sampleRaw()
{
    // Four rows; the third, for 2009002, is added with the extra flag true, which later
    // expectations treat as deleted.
    RawTable raw;
    // Record length is 1 + 10 + 20 + 6 = 37, the leading byte being the deletion flag as the size
    // checks below assume.
    raw.fields = {fld("ITEM_4", 'C', 10), fld("ITEM_180", 'C', 20), fld("ITEM_187", 'N', 6, 1)};
    raw.add({"2009001", QStringLiteral("张伟"), "1"});
    raw.add({"2009001", QStringLiteral("王芳"), "2"});
    raw.add({"2009002", QStringLiteral("李娜"), "1"}, true);
    raw.add({"2009003", QStringLiteral("刘洋"), "1.5"});
    return raw;
}

TEST_F(TableFileTest, RowsMissingRefuseTheTableButAnUncountedTailIsDroppedByTheNextWrite)
{
    const RawTable raw = sampleRaw();
    const QStringList all = {QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("刘洋")};
    // Only two names because of the three counted rows the third is deleted.
    const QStringList firstThree = {QStringLiteral("张伟"), QStringLiteral("王芳")}; // the third is deleted
    struct Case {
        const char *file;
        QByteArray bytes;
        QStringList rows; // empty: refused
        // Whether opening is expected to report a warning for this file.
        bool warns;
    } cases[] = {
        {"exact.dbf", raw.bytes(), all, false},
        {"noend.dbf", raw.bytes(-1, {}), all, false},
        // What an append that never finished leaves past the counted rows
        // (a row without its count, a row cut off, bytes that are no row)
        // is not a row, and no damage.
        {"lagging.dbf", raw.bytes(3), firstThree, true},
        {"halfrow.dbf", raw.bytes(-1, QByteArray(" 2009004  ") + gbkBytes(QStringLiteral("陈"))), all, true},
        {"lagginghalf.dbf", raw.bytes(3, QByteArrayLiteral(" 2009")), firstThree, true},
        {"garbagetail.dbf", raw.bytes(-1, QByteArray(40, '\x07')), all, true},
        // Rows missing against the header: records are gone.
        {"ahead.dbf", raw.bytes(6), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(path(c.file), c.bytes);
        if (!c.rows.isEmpty()) {
            {
                auto t = open(c.file);
                EXPECT_EQ(rowsOf(*t, {"ITEM_180"}), c.rows);
                EXPECT_EQ(t->warnings().isEmpty(), !c.warns) << qPrintable(t->warnings().join('\n'));
                // Opening reads a file with a stray tail but rewrites none of it; the tail goes
                // only when something is written.
                EXPECT_EQ(readFile(path(c.file)), c.bytes) << "opening writes nothing";
                t->append();
                t->fieldByName("ITEM_180").setAsString(QStringLiteral("赵六"));
                t->post();
            }
            // Rows the header counts: 4 when all show, 3 in the lagging cases. With the appended
            // row the file holds counted + 1 records, and anything beyond is gone.
            const int counted = c.rows == all ? 4 : 3;
            // 32 bytes of header, 32 per field and one terminator byte: 32 + 96 + 1 = 129 for the
            // three fields.
            const int headerLength = 32 + 32 * int(raw.fields.size()) + 1;
            // For the exact case: 129 + (4 + 1) * 37 + 1 = 315 bytes, the last byte being the end
            // mark.
            EXPECT_EQ(readFile(path(c.file)).size(), headerLength + (counted + 1) * raw.recordLength() + 1)
                << "the tail went with the next write";
            auto t = open(c.file);
            EXPECT_EQ(rowsOf(*t, {"ITEM_180"}), c.rows + QStringList{QStringLiteral("赵六")});
            // Once the tail is gone the file opens clean, with no warnings.
            EXPECT_TRUE(t->warnings().isEmpty()) << qPrintable(t->warnings().join('\n'));
            continue;
        }
        try {
            // Calls TableFile::open directly so the typed TableDamagedError, with its table() and
            // fault(), can be caught.
            TableFile::open(path(c.file), false);
            ADD_FAILURE() << "a damaged table opened";
        } catch (const TableDamagedError &e) {
            EXPECT_EQ(e.table(), QString::fromLatin1(c.file));
            // The fault must state that the header records 6 rows while the file holds only 4.
            EXPECT_TRUE(e.fault().contains(QStringLiteral("文件头记有 6 条记录，文件中只有 4 条")))
                << qPrintable(e.fault());
        }
        EXPECT_EQ(readFile(path(c.file)), c.bytes) << "a refused table is not touched";
        // repair returns a list of what it mended, which must not be empty for a damaged file.
        const QStringList mended = TableFile::repair(path(c.file));
        EXPECT_FALSE(mended.isEmpty());
        auto t = open(c.file);
        EXPECT_EQ(rowsOf(*t, {"ITEM_180"}), all);
        EXPECT_TRUE(t->warnings().isEmpty()) << qPrintable(t->warnings().join('\n'));
        // recordCount leaves out the deleted row; repair kept it, still deleted, beside the three
        // live ones.
        EXPECT_EQ(t->recordCount(), 3) << "the deleted row stays deleted, nothing else is purged";
    }
}

TEST_F(TableFileTest, MemoDamageIsFoundAtOpenAndRepairClearsOnlyTheBrokenMemos)
{
    // Removes both files first so each case starts from a newly created and filled pair.
    auto makeTable = [&] {
        QFile::remove(path("cgwcr.DBF"));
        QFile::remove(path("cgwcr.dbt"));
        create("cgwcr.DBF", {fld("ITEM_NO", 'C', 3), fld("NOTE", 'M')});
        fill("cgwcr", {"ITEM_NO", "NOTE"},
             {{"1", QStringLiteral("第一条备注")},
              {"2", QString(QStringLiteral("较长的备注。")).repeated(200)},
              {"3", QStringLiteral("末条")}});
    };
    makeTable();
    const QByteArray dbf = readFile(path("cgwcr.DBF")), dbt = readFile(path("cgwcr.dbt"));
    // The header length and record length are little-endian 16-bit values at bytes 8–9 and 10–11.
    const int headerLength = uchar(dbf[8]) | uchar(dbf[9]) << 8, recLen = uchar(dbf[10]) | uchar(dbf[11]) << 8;
    // Puts cell, right-justified to 10 characters, into a row's NOTE: the row starts at
    // headerLength + row * recLen, and the deletion flag plus ITEM_NO take the first 4 bytes.
    auto withPointer = [&](int row, const QByteArray &cell) {
        QByteArray b = dbf;
        b.replace(headerLength + row * recLen + 4, 10, cell.rightJustified(10, ' '));
        return b;
    };
    // A fixed, repeatable byte pattern as long as the real memo file, so nothing in it reads as a
    // memo header.
    QByteArray garbage(dbt.size(), '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char *name;
        QByteArray dbf, dbt;
        // fault is a substring the fault text must contain; afterRepair lists the rows expected
        // after repair, empty meaning only the row count is checked.
        const char *fault;
        QStringList afterRepair;
    } cases[] = {
        {"garbage memo file", dbf, garbage, "备注文件 cgwcr.dbt：文件头", {"1|", "2|", "3|"}},
        {"pointer past the end",
         withPointer(0, "9999"),
         dbt,
         "第 1 条记录：备注字段 NOTE 指向第 9999 块",
         {"1|", "2|" + QString(QStringLiteral("较长的备注。")).repeated(200), QStringLiteral("3|末条")}},
        {"pointer not a number",
         withPointer(2, "12ab"),
         dbt,
         "第 3 条记录：备注字段 NOTE 的内容是“12ab”",
         {QStringLiteral("1|第一条备注"), "2|" + QString(QStringLiteral("较长的备注。")).repeated(200), "3|"}},
        {"memo file cut short", dbf, dbt.left(dbt.size() - 512), "备注文件 cgwcr.dbt", {}},
        {"memo header cut off", dbf, dbt.left(10), "备注文件 cgwcr.dbt", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("cgwcr.DBF"), c.dbf);
        writeFile(path("cgwcr.dbt"), c.dbt);
        try {
            TableFile::open(path("cgwcr.DBF"), false);
            ADD_FAILURE() << "a table with damaged memos opened";
        } catch (const TableDamagedError &e) {
            EXPECT_EQ(e.table(), QStringLiteral("cgwcr.DBF"));
            EXPECT_TRUE(e.fault().contains(QString::fromUtf8(c.fault))) << qPrintable(e.fault());
        }
        // Refusing the table leaves the memo file exactly as written for the case.
        EXPECT_EQ(readFile(path("cgwcr.dbt")), c.dbt);
        EXPECT_FALSE(TableFile::repair(path("cgwcr.DBF")).isEmpty());
        auto t = open("cgwcr");
        const QStringList rows = rowsOf(*t, {"ITEM_NO", "NOTE"});
        // Repair keeps every row: only memo content may be cleared, never a record.
        ASSERT_EQ(rows.size(), 3);
        if (!c.afterRepair.isEmpty()) {
            EXPECT_EQ(rows, c.afterRepair);
        }
        // Releases the table before makeTable deletes and recreates its files for the next case.
        t.reset();
        makeTable();
    }
}

TEST_F(TableFileTest, FilesTheEngineWritesCarryCountEndMarkAndLanguageByte)
{
    create("cgwcr.DBF", {fld("ITEM_4", 'C', 10), fld("ITEM_180", 'C', 20)});
    fill("cgwcr", {"ITEM_4", "ITEM_180"}, {{"2009001", QStringLiteral("张伟")}, {"2009001", QStringLiteral("王芳")}});
    const QByteArray b = readFile(path("cgwcr.DBF"));
    ASSERT_GE(b.size(), 32);
    EXPECT_EQ(uchar(b[0]), 0x03);
    // Byte 4 holds the row count, 2 after the fill.
    EXPECT_EQ(uchar(b[4]), 2);
    EXPECT_EQ(uchar(b[29]), 0x7A);
    EXPECT_EQ(b.back(), '\x1A');
    const int headerLength = uchar(b[8]) | uchar(b[9]) << 8;
    const int recordLength = uchar(b[10]) | uchar(b[11]) << 8;
    // 1 + 10 + 20 = 31: the deletion flag and the two fields.
    EXPECT_EQ(recordLength, 31);
    // Header, two rows and a single end-mark byte, nothing more.
    EXPECT_EQ(b.size(), headerLength + 2 * recordLength + 1);
    // Second row: a space as deletion flag, 2009001 padded to 10, then the GBK name padded to 20.
    EXPECT_EQ(b.mid(headerLength + recordLength, recordLength),
              QByteArray(" 2009001   ") + gbkBytes(QStringLiteral("王芳")).leftJustified(20, ' '));
    EXPECT_TRUE(open("cgwcr")->warnings().isEmpty());

    // Another writer's language byte 0x4D is GBK as well.
    RawTable raw = sampleRaw();
    // Offset 29 of the header written by RawTable gets the other writer's value.
    raw.language = 0x4D;
    writeFile(path("other.dbf"), raw.bytes());
    auto t = open("other");
    EXPECT_EQ(rowsOf(*t, {"ITEM_180"}),
              QStringList({QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("刘洋")}));
}

// A full disk part way through an appended row: the error is reported and
// the file is left as it was, so the table still opens.
TEST_F(TableFileTest, AnAppendTheDiskRefusesLeavesTheFileAsItWas)
{
    create("cgwcr.DBF", {fld("ITEM_4", 'C', 10), fld("ITEM_180", 'C', 20)});
    fill("cgwcr", {"ITEM_4", "ITEM_180"}, {{"2009001", QStringLiteral("张伟")}, {"2009001", QStringLiteral("王芳")}});
    const QByteArray before = readFile(path("cgwcr.DBF"));
    QString error;
    {
        auto t = open("cgwcr");
        // The old limit is saved for restoring; SIGXFSZ is ignored so exceeding the size limit
        // makes the write fail instead of ending the process.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto *previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        tight.rlim_cur = rlim_t(before.size() + 10); // a third of a row fits
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        // The failing post must surface as an EngineError naming the table that could not be
        // written.
        error = messageOf([&] {
            t->append();
            t->fieldByName("ITEM_4").setAsString("2009002");
            t->post();
        });
        // Limit and handler are restored before any assertion, so later writes in this process are
        // unlimited.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        // Drops the append still pending after the failed post, so closing the table writes
        // nothing more.
        t->cancel();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("无法写入 数据表 cgwcr.DBF"))) << error.toStdString();
    // Byte-identical to before: no partial row and no changed row count.
    EXPECT_EQ(readFile(path("cgwcr.DBF")), before);
    auto again = open("cgwcr");
    EXPECT_EQ(rowsOf(*again, {"ITEM_180"}), QStringList({QStringLiteral("张伟"), QStringLiteral("王芳")}));
    EXPECT_TRUE(again->warnings().isEmpty());
}

TEST_F(TableFileTest, DamagedHeadersAreRefusedWithoutCrashing)
{
    const QByteArray good = sampleRaw().bytes();
    // Copies the good bytes and overwrites with.size() bytes at offset at.
    auto patched = [&](int at, const QByteArray &with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // Header length 65 leaves room for one field descriptor (32 + 32 + 1), yet the terminator
    // comes straight after the first 32 bytes, so the file declares no field.
    QByteArray noFields(32, '\0');
    noFields[0] = 0x03;
    noFields[8] = 65;
    noFields[10] = 2;
    noFields += '\x0D' + QByteArray(32, ' ') + '\x1A';
    const QVector<QPair<const char *, QByteArray>> bad = {
        {"short.dbf", good.left(20)},
        {"version.dbf", patched(0, QByteArray(1, '\x30'))},
        {"headerlen.dbf", patched(8, QByteArray("\xFF\x7F", 2))},
        {"nofields.dbf", noFields},
        {"reclen.dbf", patched(10, QByteArray("\x05\x00", 2))},
        {"type.dbf", patched(32 + 11, QByteArray("X"))},
        {"numwidth.dbf", patched(32 + 2 * 32 + 16, QByteArray("\x06\x06", 2))},
    };
    for (const auto &c : bad) {
        writeFile(path(c.first), c.second);
        EXPECT_THROW(open(c.first), EngineError) << c.first;
        // A refused open must not leave the file registered as open.
        EXPECT_FALSE(TableFile::isOpen(path(c.first))) << c.first;
    }

    // Every prefix of a table with memos either opens or is refused.
    create("memo.dbf", {fld("ID", 'C', 4), fld("NOTE", 'M')});
    fill("memo", {"ID", "NOTE"}, {{"1", QStringLiteral("备注")}, {"2", QStringLiteral("第二条")}});
    const QByteArray whole = readFile(path("memo.dbf"));
    // Every length from empty to one byte short; the only demand is that open and reading neither
    // crash nor hang, so engine errors are swallowed.
    for (int n = 0; n < whole.size(); ++n) {
        writeFile(path("cut.dbf"), whole.left(n));
        QFile::copy(path("memo.dbt"), path("cut.dbt"));
        try {
            auto t = open("cut");
            rowsOf(*t, {"ID", "NOTE"});
        } catch (const EngineError &) {}
    }
    QFile::remove(path("memo.dbt"));
    // A table with a memo field is refused when its memo file is missing.
    EXPECT_THROW(open("memo"), EngineError) << "memo file missing";
}

// ---------------------------------------------------------------------------
// Packing

class PackTest : public DataFolder {
protected:
    // Fifteen characters of two GBK bytes each, repeated 50 times: 1500 bytes, several memo
    // blocks.
    const QString longMemo = QString(QStringLiteral("成果完成人员的创造性贡献说明。")).repeated(50);
    // The rows left after makeTable deletes 2, 4 and 6; row 5 has an empty memo.
    const QStringList kept = {QStringLiteral("1|张伟|") + longMemo, QStringLiteral("3|刘洋|短备注"),
                              QStringLiteral("5|陈静|")};

    // Six rows, the second, fourth and sixth deleted; the language byte is
    // another writer's, to see it kept.
    void makeTable()
    {
        // The third argument sets the language byte, later checked at offset 29.
        create("cgwcr.DBF", {fld("ITEM_NO", 'C', 3), fld("ITEM_180", 'C', 20), fld("NOTE", 'M')}, 0x4D);
        fill("cgwcr", {"ITEM_NO", "ITEM_180", "NOTE"},
             {{"1", QStringLiteral("张伟"), longMemo},
              {"2", QStringLiteral("王芳"), longMemo + longMemo},
              {"3", QStringLiteral("刘洋"), QStringLiteral("短备注")},
              {"4", QStringLiteral("李娜"), QStringLiteral("删")},
              {"5", QStringLiteral("陈静"), ""},
              {"6", QStringLiteral("杨帆"), longMemo}});
        // Deletes through a shared open; the table closes when t leaves scope at the end of
        // makeTable.
        auto t = open("cgwcr");
        for (const char *no : {"2", "4", "6"}) {
            ASSERT_TRUE(t->locate("ITEM_NO", QString::fromLatin1(no)));
            t->deleteRecord();
        }
    }
    QStringList content()
    {
        auto t = open("cgwcr");
        return rowsOf(*t, {"ITEM_NO", "ITEM_180", "NOTE"});
    }
    // Opens the file directly without exclusive use; rowCount includes deleted rows, so it shows
    // whether a pack removed them.
    int physicalRows()
    {
        auto t = TableFile::open(path("cgwcr.DBF"), false);
        return t->rowCount();
    }
};

qint64 sizeOf(const QString &p) { return QFileInfo(p).size(); }

TEST_F(PackTest, PackPurgesDeletedRowsKeepingOrderMemosAndLanguage)
{
    makeTable();
    const qint64 dbfBefore = sizeOf(path("cgwcr.DBF")), dbtBefore = sizeOf(path("cgwcr.dbt"));
    {
        auto shared = open("cgwcr");
        // A pack on a shared open returns false and leaves a reason in lastError instead of
        // throwing.
        EXPECT_FALSE(shared->pack());
        EXPECT_FALSE(shared->lastError().isEmpty());
    }
    {
        // The second argument requests exclusive use, which packing needs.
        auto t = open("cgwcr", true);
        EXPECT_THROW(open("cgwcr"), EngineError) << "exclusive use keeps others out";
        ASSERT_TRUE(t->pack()) << qPrintable(t->lastError());
        // The same handle stays usable after the pack, with rows and memos in their old order.
        EXPECT_EQ(rowsOf(*t, {"ITEM_NO", "ITEM_180", "NOTE"}), kept);
        t->append();
        t->fieldByName("ITEM_NO").setAsString("7");
        t->fieldByName("NOTE").setAsString(QStringLiteral("新增"));
        t->post();
    }
    EXPECT_EQ(content(), kept + QStringList{QStringLiteral("7||新增")});
    // Three kept rows plus the one appended: the deleted rows are gone from disk, not just hidden.
    EXPECT_EQ(physicalRows(), 4);
    const QByteArray b = readFile(path("cgwcr.DBF"));
    EXPECT_EQ(uchar(b[29]), 0x4D);
    EXPECT_LT(sizeOf(path("cgwcr.DBF")), dbfBefore);
    EXPECT_LT(sizeOf(path("cgwcr.dbt")), dbtBefore);
    // No temporary or backup files are left beside the table.
    EXPECT_EQ(entries(), QStringList({"cgwcr.DBF", "cgwcr.dbt"}));
}

TEST_F(PackTest, LargeMemoFilesPackIntact)
{
    // Enough memo text that the packed memo file is written in several pieces.
    create("big.DBF", {fld("ID", 'C', 6), fld("NOTE", 'M')});
    auto t = open("big");
    t->setCountAtFlush(true);
    QStringList expected;
    for (int i = 0; i < 8000; ++i) {
        // Memo lengths cycle from 200 to 899 characters, so memos take varying numbers of blocks.
        const QString memo = QStringLiteral("第%1条：").arg(i) + longMemo.left(200 + i % 700);
        t->append();
        t->fieldByName("ID").setAsString(QString::number(i));
        t->fieldByName("NOTE").setAsString(memo);
        t->post();
        if (i % 3 != 1)
            expected << QString::number(i) + QLatin1Char('|') + memo;
    }
    // next is called only for kept rows, so the loop ends only because deleteRecord itself moves
    // the cursor on.
    for (t->first(); !t->eof();) {
        if (t->fieldByName("ID").asInteger() % 3 == 1)
            t->deleteRecord();
        else
            t->next();
    }
    // Releases the shared handle before the exclusive open below.
    t.reset();
    // 4 << 20 is 4 MiB; two thirds of the memos survive, so the packed file is still above it.
    ASSERT_GT(sizeOf(path("big.dbt")), 4 << 20);
    {
        auto x = open("big", true);
        ASSERT_TRUE(x->pack()) << qPrintable(x->lastError());
    }
    EXPECT_GT(sizeOf(path("big.dbt")), 4 << 20);
    auto back = open("big");
    EXPECT_EQ(rowsOf(*back, {"ID", "NOTE"}), expected);
}

TEST_F(PackTest, RowsAndMemosKeptExactlyWhateverTheirLayout)
{
    // Without memos: runs of kept rows between deleted ones, and rows
    // appended after the open (held in memory as well as in the file).
    create("wcr.dbf", {fld("ID", 'C', 6), fld("NAME", 'C', 30)});
    QStringList expected;
    {
        auto t = open("wcr");
        for (int i = 0; i < 300; ++i) {
            t->append();
            t->fieldByName("ID").setAsString(QString::number(i));
            t->fieldByName("NAME").setAsString(QStringLiteral("完成人%1").arg(i));
            t->post();
        }
    }
    {
        auto t = open("wcr", true);
        // These ten rows come after the exclusive open, so the pack must see rows added since
        // then.
        for (int i = 300; i < 310; ++i) {
            t->append();
            t->fieldByName("ID").setAsString(QString::number(i));
            t->fieldByName("NAME").setAsString(QStringLiteral("完成人%1").arg(i));
            t->post();
        }
        for (t->first(); !t->eof();) {
            const int id = t->fieldByName("ID").asInteger();
            // Multiples of 7, the block 40–59 and the appended 305 are deleted, leaving runs of
            // kept rows of many lengths.
            if (id % 7 == 0 || (id >= 40 && id < 60) || id == 305)
                t->deleteRecord();
            else {
                expected << QString::number(id) + QLatin1Char('|') + QStringLiteral("完成人%1").arg(id);
                t->next();
            }
        }
        ASSERT_TRUE(t->pack()) << qPrintable(t->lastError());
        EXPECT_EQ(rowsOf(*t, {"ID", "NAME"}), expected);
    }
    auto back = open("wcr");
    EXPECT_EQ(rowsOf(*back, {"ID", "NAME"}), expected);
    // Header 32 + 64 + 1 = 97, each row 1 + 6 + 30 = 37 bytes, plus the end mark.
    EXPECT_EQ(sizeOf(path("wcr.dbf")), 32 + 32 * 2 + 1 + qint64(expected.size()) * 37 + 1);

    // With memos: a memo rewritten (its old blocks left unused), a memo
    // whose text with its end marks fills its blocks exactly, and a memo
    // another writer ended with a single end mark; each comes out whole in
    // the blocks it needs, ended by two end marks, and nothing else.
    create("gk.dbf", {fld("ID", 'C', 6), fld("NOTE", 'M'), fld("NOTE2", 'M')});
    const QString exact = QString(QLatin1Char('x')).repeated(510); // 510 + 2 end marks = one block
    fill("gk", {"ID", "NOTE", "NOTE2"},
         {{"1", longMemo, ""},
          {"2", QStringLiteral("删除的备注"), ""},
          {"3", exact, ""},
          {"4", QStringLiteral("单个结束符"), ""},
          {"5", longMemo.left(40), QStringLiteral("第二个备注")}});
    {
        auto t = open("gk");
        ASSERT_TRUE(t->locate("ID", QStringLiteral("5")));
        t->edit();
        t->fieldByName("NOTE").setAsString(QStringLiteral("改过的备注"));
        t->post();
        ASSERT_TRUE(t->locate("ID", QStringLiteral("2")));
        t->deleteRecord();
    }
    QByteArray dbt = readFile(path("gk.dbt"));
    // Locates the memo's text followed by its two end marks in the memo file.
    const qsizetype single = dbt.indexOf(gbkBytes(QStringLiteral("单个结束符")) + "\x1A\x1A");
    // Greater than zero because the memo file begins with its header block.
    ASSERT_GT(single, 0);
    // Overwrites the second end mark with a zero byte, leaving one end mark.
    dbt[single + gbkBytes(QStringLiteral("单个结束符")).size() + 1] = '\0';
    writeFile(path("gk.dbt"), dbt);
    {
        auto t = open("gk", true);
        ASSERT_TRUE(t->pack()) << qPrintable(t->lastError());
    }
    // Memos of rows 1, 3, 4 and 5 in row order; row 2's memo and row 5's replaced NOTE text must
    // not survive.
    const QStringList memos = {longMemo, exact, QStringLiteral("单个结束符"), QStringLiteral("改过的备注")};
    const QStringList stored = memos + QStringList{QStringLiteral("第二个备注")};
    auto gk = open("gk");
    EXPECT_EQ(rowsOf(*gk, {"ID", "NOTE", "NOTE2"}),
              QStringList({"1|" + memos[0] + "|", "3|" + memos[1] + "|", "4|" + memos[2] + "|",
                           "5|" + memos[3] + QStringLiteral("|第二个备注")}));
    const QByteArray packed = readFile(path("gk.dbt"));
    // Starts at 1 for the memo file's header block.
    qint64 blocks = 1;
    for (const QString &m : stored) {
        const QByteArray text = gbkBytes(m);
        const qsizetype at = packed.indexOf(text);
        // Every kept memo begins on a 512-byte block boundary.
        ASSERT_EQ(at % 512, 0) << qPrintable(m);
        EXPECT_EQ(packed.mid(at + text.size(), 2), QByteArray("\x1A\x1A")) << qPrintable(m);
        // Blocks a memo needs: (bytes + 2 end marks + 511) / 512; exact gives (510 + 2 + 511) /
        // 512 = 1 and longMemo gives (1500 + 2 + 511) / 512 = 3.
        blocks += (text.size() + 2 + 511) / 512;
    }
    // The file is exactly those blocks, so no old block survives the pack.
    EXPECT_EQ(packed.size(), blocks * 512);
}

TEST_F(PackTest, TableWithoutDeletedRowsIsLeftAlone)
{
    create("unit.dbf", {fld("UNITCODE", 'C', 20)});
    fill("unit", {"UNITCODE"}, {{"110000"}, {"320000"}});
    struct stat before {
    }, after{};
    // The inode and modification time are taken before the pack; the pause makes a rewrite show a
    // different time.
    ASSERT_EQ(::stat(QFile::encodeName(path("unit.dbf")).constData(), &before), 0);
    ::usleep(20000);
    auto t = open("unit", true);
    EXPECT_TRUE(t->pack()) << qPrintable(t->lastError());
    ASSERT_EQ(::stat(QFile::encodeName(path("unit.dbf")).constData(), &after), 0);
    // Same inode and same time: the pack neither replaced nor wrote the file.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(rowsOf(*t, {"UNITCODE"}), QStringList({"110000", "320000"}));
    t->close();
    // Once closed the table is not packed and pack returns false.
    EXPECT_FALSE(t->pack()) << "a closed table is not packed";
}

// The step at which the child process ends itself; zero matches no step.
int g_dieAtStep = 0;
// Installed as packStepHook, called with each step of a pack; _exit ends the process at once,
// running no destructors or exit handlers, as a sudden death would.
void dieAtStep(int step)
{
    if (step == g_dieAtStep)
        ::_exit(3);
}

TEST_F(PackTest, ProcessDyingMidPackLeavesTheOldOrThePackedTable)
{
    makeTable();
    const QStringList old = content();
    ASSERT_EQ(old, kept);
    const QByteArray pristineDbf = readFile(path("cgwcr.DBF")), pristineDbt = readFile(path("cgwcr.dbt"));

    // Each step starts again from the pristine pair of files.
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        writeFile(path("cgwcr.DBF"), pristineDbf);
        writeFile(path("cgwcr.dbt"), pristineDbt);
        // The parent must not hold the table, or the child's exclusive open would fail.
        ASSERT_FALSE(TableFile::isOpen(path("cgwcr.DBF")));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Set after fork, so only the child has the hook armed.
            g_dieAtStep = step;
            TableFile::packStepHook = dieAtStep;
            try {
                auto t = TableFile::open(path("cgwcr.DBF"), true);
                t->pack();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // Exit status 3 proves the hook fired at this step; 1 would mean an exception and 0 a pack
        // that finished.
        ASSERT_EQ(WEXITSTATUS(status), 3) << "the pack reached step " << step;

        EXPECT_EQ(content(), kept);
        const int rows = physicalRows();
        EXPECT_TRUE(rows == 6 || rows == 3) << rows;
        // Dying at step 1 or 2 leaves the old six-row table, from step 3 on the packed three-row
        // one.
        EXPECT_EQ(rows, step <= 2 ? 6 : 3) << "the commit mark decides";
        EXPECT_EQ(entries(), QStringList({"cgwcr.DBF", "cgwcr.dbt"}));
        if (rows == 3) {
            // Three rows of 1 + 3 + 20 + 10 = 34 bytes removed: 102 bytes smaller.
            EXPECT_EQ(sizeOf(path("cgwcr.DBF")), pristineDbf.size() - 3 * qsizetype(1 + 3 + 20 + 10));
        }
    }
}

// Pipe ends the child uses to tell the parent it reached a step and to wait for leave to go on.
int g_toParent = -1, g_fromParent = -1, g_pauseAtStep = 0;
// At the chosen step it writes one byte to the parent and blocks until a byte comes back; if
// either fails the child exits with 4.
void pauseAtStep(int step)
{
    if (step != g_pauseAtStep)
        return;
    char c = 'p';
    if (::write(g_toParent, &c, 1) != 1 || ::read(g_fromParent, &c, 1) != 1)
        ::_exit(4);
}

TEST_F(PackTest, AnotherProcessOpeningDuringAPackNeitherDisturbsItNorSeesAMismatchedPair)
{
    makeTable();
    const QByteArray pristineDbf = readFile(path("cgwcr.DBF")), pristineDbt = readFile(path("cgwcr.dbt"));
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        writeFile(path("cgwcr.DBF"), pristineDbf);
        writeFile(path("cgwcr.dbt"), pristineDbt);
        // up carries the child's signal to the parent, down the parent's reply.
        int up[2], down[2];
        ASSERT_EQ(::pipe(up), 0);
        ASSERT_EQ(::pipe(down), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_toParent = up[1];
            g_fromParent = down[0];
            g_pauseAtStep = step;
            TableFile::packStepHook = pauseAtStep;
            try {
                auto t = TableFile::open(path("cgwcr.DBF"), true);
                ::_exit(t->pack() ? 0 : 2);
            } catch (...) {
                ::_exit(1);
            }
        }
        char c = 0;
        // Blocks until the child has paused inside the pack at this step.
        ASSERT_EQ(::read(up[0], &c, 1), 1) << "the pack reached its step";
        // The packing process holds the table: this one is kept out, and the
        // files of the running pack stay where they are.
        const QStringList during = entries();
        // While the child holds the table exclusively, a plain open is refused as in use by
        // another program.
        const QString msg = messageOf([&] { TableFile::open(path("cgwcr.DBF"), false); });
        EXPECT_TRUE(msg.contains(QStringLiteral("正被其他程序使用"))) << qPrintable(msg);
        EXPECT_EQ(entries(), during);
        // Lets the paused pack go on.
        ASSERT_EQ(::write(down[1], &c, 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the pack finished";
        // The parent closes all four ends; the child's copies closed when it exited.
        for (int fd : {up[0], up[1], down[0], down[1]})
            ::close(fd);
        EXPECT_EQ(content(), kept);
        EXPECT_EQ(physicalRows(), 3);
        EXPECT_EQ(entries(), QStringList({"cgwcr.DBF", "cgwcr.dbt"}));
    }
}

// Returns the permission bits together with setuid, setgid and sticky; if stat fails st stays
// zeroed and 0 is returned.
mode_t modeOf(const QString &p)
{
    struct stat st {};
    ::stat(QFile::encodeName(p).constData(), &st);
    return st.st_mode & 07777;
}

TEST_F(PackTest, PackedAndReplacedFilesKeepTheModeOfTheFilesTheyReplace)
{
    makeTable();
    ::chmod(QFile::encodeName(path("cgwcr.DBF")).constData(), 0600);
    ::chmod(QFile::encodeName(path("cgwcr.dbt")).constData(), 0640);
    {
        auto t = open("cgwcr", true);
        ASSERT_TRUE(t->pack()) << qPrintable(t->lastError());
    }
    // The pack went through despite the narrowed modes.
    EXPECT_EQ(physicalRows(), 3);
    EXPECT_EQ(modeOf(path("cgwcr.DBF")), mode_t(0600));
    EXPECT_EQ(modeOf(path("cgwcr.dbt")), mode_t(0640));

    // A replacement takes the place, and the mode, of the table it replaces.
    QTemporaryDir incoming;
    const QString src = incoming.filePath("cgwcr.DBF");
    // Given 0664 just below, so the check after the swap shows whose mode the table keeps.
    TableFile::createFile(src, {fld("ITEM_NO", 'C', 3), fld("ITEM_180", 'C', 20), fld("NOTE", 'M')});
    ::chmod(QFile::encodeName(src).constData(), 0664);
    replaceTableFile(folder(), "cgwcr.DBF", src);
    // The replacement table was created empty.
    EXPECT_EQ(physicalRows(), 0);
    // The replaced files keep 0600 and 0640, not the source's 0664.
    EXPECT_EQ(modeOf(path("cgwcr.DBF")), mode_t(0600));
    EXPECT_EQ(modeOf(path("cgwcr.dbt")), mode_t(0640));
}

TEST_F(PackTest, TablesReachedThroughASymbolicLinkAreNeitherPackedNorRepaired)
{
    // The table lives elsewhere; the data folder holds a link to it.
    QTemporaryDir elsewhere;
    makeTable();
    // Both files move out of the folder; links of the same names point to them.
    for (const char *f : {"cgwcr.DBF", "cgwcr.dbt"})
        ASSERT_TRUE(QFile::rename(path(f), elsewhere.filePath(f)));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.filePath("cgwcr.DBF")).constData(),
                        QFile::encodeName(path("cgwcr.DBF")).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.filePath("cgwcr.dbt")).constData(),
                        QFile::encodeName(path("cgwcr.dbt")).constData()),
              0);
    const QByteArray before = readFile(elsewhere.filePath("cgwcr.DBF"));
    {
        auto t = open("cgwcr", true);
        // Refused, with a message that mentions the symbolic link and gives the linked path in the
        // folder.
        EXPECT_FALSE(t->pack());
        EXPECT_TRUE(t->lastError().contains(QStringLiteral("符号链接"))) << qPrintable(t->lastError());
        EXPECT_TRUE(t->lastError().contains(path("cgwcr.DBF"))) << qPrintable(t->lastError());
    }
    // repair refuses the linked table with an engine error mentioning the symbolic link.
    const QString repairRefusal = messageOf([&] { TableFile::repair(path("cgwcr.DBF")); });
    EXPECT_TRUE(repairRefusal.contains(QStringLiteral("符号链接"))) << qPrintable(repairRefusal);
    EXPECT_EQ(readFile(elsewhere.filePath("cgwcr.DBF")), before);
    // Nothing was written or added beside the link targets.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList({"cgwcr.DBF", "cgwcr.dbt"}));
    EXPECT_TRUE(QFileInfo(path("cgwcr.DBF")).isSymLink());

    // A memo alone behind a link is refused too: the rename would put a file
    // where the link was.
    ASSERT_TRUE(QFile::remove(path("cgwcr.DBF")));
    // The table file becomes a real copy while the memo file stays a link.
    ASSERT_TRUE(QFile::copy(elsewhere.filePath("cgwcr.DBF"), path("cgwcr.DBF")));
    auto t = open("cgwcr", true);
    EXPECT_FALSE(t->pack());
    // The refusal names the memo file's path.
    EXPECT_TRUE(t->lastError().contains(path("cgwcr.dbt"))) << qPrintable(t->lastError());
}

// ---------------------------------------------------------------------------
// Replacing a table file

TEST_F(TableFileTest, ReplaceTableFileSwapsClosedTablesOnly)
{
    create("ZTFLH.dbf", {fld("CODE", 'C', 10), fld("NOTE", 'M')});
    fill("ztflh", {"CODE", "NOTE"}, {{"OLD", QStringLiteral("旧")}});
    QTemporaryDir incoming;
    const QString src = incoming.filePath("ZTFLH.DBF");
    TableFile::createFile(src, {fld("CODE", 'C', 10), fld("NOTE", 'M')});
    {
        // Fills the incoming table through a Table pointed at the other folder; it closes at the
        // end of the scope.
        Table t;
        t.setDatabaseName(incoming.path());
        t.setTableName("ztflh");
        t.open();
        for (const QString &code : {QStringLiteral("A"), QStringLiteral("B")}) {
            t.append();
            t.fieldByName("CODE").setAsString(code);
            t.fieldByName("NOTE").setAsString(QStringLiteral("新分类号") + code);
            t.post();
        }
    }
    {
        auto held = open("ztflh");
        // Refused while another handle holds the table; the held handle still reads the old row.
        EXPECT_THROW(replaceTableFile(folder(), "ZTFLH.dbf", src), EngineError);
        EXPECT_EQ(rowsOf(*held, {"CODE"}), QStringList({"OLD"}));
    }
    // With no handle open the swap goes through.
    replaceTableFile(folder(), "ZTFLH.dbf", src);
    EXPECT_EQ(rowsOf(*open("ztflh"), {"CODE", "NOTE"}),
              QStringList({QStringLiteral("A|新分类号A"), QStringLiteral("B|新分类号B")}));
    // The folder keeps its own file names, ZTFLH.dbf and ZTFLH.dbt, even though the source is
    // named ZTFLH.DBF.
    EXPECT_EQ(entries(), QStringList({"ZTFLH.dbf", "ZTFLH.dbt"}));

    // A source that is no table leaves the old one in place.
    writeFile(incoming.filePath("junk.dbf"), "not a table");
    // A source that is not a table is refused, and the previous rows A and B remain.
    EXPECT_THROW(replaceTableFile(folder(), "ZTFLH.dbf", incoming.filePath("junk.dbf")), EngineError);
    EXPECT_EQ(rowsOf(*open("ztflh"), {"CODE"}), QStringList({"A", "B"}));
}

} // namespace
