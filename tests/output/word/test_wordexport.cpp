// The export sequence behind the print dialog's Word buttons: question,
// template check, document, opening; the record and code tables read from a
// data folder.

#include "wordfixtures.h"

#include "data/dm.h"
#include "db/dataset.h"
#include "output/word/documentopener.h"
#include "output/word/docxfiller.h"
#include "output/word/platformwordhost.h"
#include "output/word/wordexport.h"
#include "seed_loader.h"
#include "support/tablerows.h"
#include "support/testseams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wordtest;
using word::ExportEnd;
using word::WordForm;

namespace {

// Stands in for the dialog host and records each call in log in the order it happens, so a test
// can compare whole sequences. startProgram succeeds only for names in startable and keeps the
// fallback, so a test can later call it to act out a program that fails after starting.
struct FakeHost : word::WordHost {
    // Value that confirm returns. False acts out the user cancelling the question, and the export
    // then stops.
    bool answer = true;
    // By default both the writer and the desktop's opener can start, so a plain run ends in the
    // writer. Tests narrow this list to force the other endings.
    QStringList startable{QStringLiteral("soffice"), QStringLiteral("xdg-open")};
    QStringList log; // what happened, in order
    // Full command lines, program first and then its arguments, of starts that succeeded only. A
    // refused start shows in log but never here.
    QList<QStringList> started;
    // Index i of fallbacks belongs to started[i]. The fallbacks grow together with started.
    QList<Fallback> fallbacks; // of the programs started, in order
    QString details;           // of the last error

    // Caption comes before text in the entry, and tests compare these strings exactly, so this
    // format is part of what they expect.
    bool confirm(const QString &text, const QString &caption) override
    {
        log << QStringLiteral("confirm:") + caption + u':' + text;
        return answer;
    }
    // Only the short text goes to log. The longer text is kept apart and replaced on each call, so
    // only the last error's details remain.
    void error(const QString &text, const QString &more) override
    {
        log << QStringLiteral("error:") + text;
        details = more;
    }
    void inform(const QString &text, const QString &caption) override
    {
        log << QStringLiteral("inform:") + caption + u':' + text;
    }
    // The attempt is logged before the check, so log shows every program tried, including refused
    // ones. A refused program stores no fallback.
    bool startProgram(const QString &program, const QStringList &args, const Fallback &ifItFails) override
    {
        log << QStringLiteral("start:") + program;
        if (!startable.contains(program))
            return false;
        started << (QStringList{program} + args);
        fallbacks << ifItFails;
        return true;
    }
};

// Each test gets a fresh temporary folder holding data (templates and tables), temp (where
// documents are written when a root is given) and a home folder under tmp.
class WordExportTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Members are set up in declaration order, so tmp exists before these paths are taken from it.
    QString data = tmp.filePath(QStringLiteral("data"));
    QString temp = tmp.filePath(QStringLiteral("temp"));
    // The documents-folder test expects home/Documents/Sorvel under tmp, so the default output
    // lands inside the temporary folder.
    HomeIn home{tmp.filePath(QStringLiteral("home"))};
    FakeHost host;

    // QTemporaryDir makes only its root. QFile::copy fails when the target folder is missing, so
    // both subfolders are made first.
    void SetUp() override
    {
        QDir().mkpath(data);
        QDir().mkpath(temp);
    }
    // Copies the shipped template under the name the export looks for. An ASSERT failure here
    // returns only from this helper, and the calling test goes on with the failure recorded.
    void addTemplate(WordForm form)
    {
        const QString name = word::templateFileName(form);
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(WORD_TEMPLATE_DIR)).filePath(name), QDir(data).filePath(name)));
    }
    // An empty list means the export left no file or folder behind in temp.
    QStringList tempEntries() { return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    // Builds fresh code tables on each call and passes their address. They live until exportWord
    // returns, and temp is given as the output root.
    word::ExportOutcome run(WordForm form, const WordRecord &rec = richRecord())
    {
        const CodeTables t = richTables();
        return word::exportWord(host, form, data, rec, &t, temp);
    }
};

} // namespace

// A refused question ends the export before the template check: one confirm entry and no files.
TEST_F(WordExportTest, CancelDoesNothing)
{
    addTemplate(WordForm::AppliedRegistration);
    host.answer = false;
    const auto out = run(WordForm::AppliedRegistration);
    EXPECT_EQ(out.end, ExportEnd::Cancelled);
    // The exact match pins the caption, the question text and its trailing CR LF.
    EXPECT_EQ(host.log, QStringList{QStringLiteral("confirm:提示:您确定输出word文档吗？\r\n")});
    EXPECT_TRUE(tempEntries().isEmpty());
}

// The installed template belongs to a different form, so the check fails after the question and
// before any start or file.
TEST_F(WordExportTest, MissingTemplateIsToldBeforeAnythingStarts)
{
    addTemplate(WordForm::AppliedRegistration); // the other family's template
    const auto out = run(WordForm::BasicRegistration, richRecord(QStringLiteral("2")));
    EXPECT_EQ(out.end, ExportEnd::NoTemplate);
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("confirm:提示:您确定输出word文档吗？\r\n"),
                                     QStringLiteral("error:您的电脑上没有相应的报表")}));
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_TRUE(tempEntries().isEmpty());
}

// All four templates are present, so the document's name must come from the requested form alone.
TEST_F(WordExportTest, TheDocumentMadeFromTheTemplateIsFilledAndOpenedAsNew)
{
    for (WordForm form : {WordForm::AppliedRegistration, WordForm::BasicRegistration, WordForm::AppraisalApplication,
                          WordForm::AppraisalCertificate})
        addTemplate(form);
    const auto out = run(WordForm::AppraisalCertificate);
    ASSERT_EQ(out.end, ExportEnd::OpenedInWriter);
    // The writer is started once with -n and the document path. Nothing else is tried after it
    // starts.
    EXPECT_EQ(host.started, (QList<QStringList>{{QStringLiteral("soffice"), QStringLiteral("-n"), out.document}}));
    EXPECT_EQ(out.document, temp + QStringLiteral("/科学技术成果鉴定证书.docx"));
    // The values are in the new document, not in the template.
    const QString tpl = QDir(data).filePath(word::templateFileName(WordForm::AppraisalCertificate));
    QMap<QString, QString> filled;
    // Each pair is a bookmark name and the text found there. QMap::insert replaces an earlier
    // value, so a repeated name keeps its last text.
    for (const auto &p : word::filledTexts(tpl, out.document))
        filled.insert(p.first, p.second);
    EXPECT_EQ(filled["item_64_2"], QStringLiteral("山东省"));
    EXPECT_EQ(filled["item_192_2"], QStringLiteral("评委2"));
    // Comparing the template with itself must give only empty texts, which shows the export wrote
    // its values into the copy and not into the template.
    for (const auto &p : word::filledTexts(tpl, tpl))
        EXPECT_TRUE(p.second.isEmpty()) << "template touched at " << qPrintable(p.first);

    // The officer edits the document and saves it where it is: a later
    // export takes the next name and leaves it as the officer saved it.
    writeFile(out.document, "edited by the officer");
    const auto again = run(WordForm::AppraisalCertificate);
    EXPECT_EQ(again.document, temp + QStringLiteral("/科学技术成果鉴定证书(2).docx"));
    QFile edited(out.document);
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    // The bytes are unchanged, so the second export did not write over the first document.
    EXPECT_EQ(edited.readAll(), QByteArray("edited by the officer"));
}

// Without a folder of its own the document goes where the officer keeps
// files, in the program's folder of the user's documents (made when
// missing), never in the temporary folder a later start clears.
TEST_F(WordExportTest, DocumentsGoToTheProgramsFolderInTheUsersDocuments)
{
    addTemplate(WordForm::AppraisalApplication);
    const CodeTables t = richTables();
    // No output root is given, so the document goes to the default documents folder under the
    // redirected home.
    const auto out = word::exportWord(host, WordForm::AppraisalApplication, data, richRecord(), &t);
    ASSERT_EQ(out.end, ExportEnd::OpenedInWriter);
    EXPECT_EQ(out.document, tmp.filePath(QStringLiteral("home/Documents/Sorvel/科学技术成果鉴定申请表.docx")));
    EXPECT_EQ(word::documentsFolder(), tmp.filePath(QStringLiteral("home/Documents/Sorvel")));
    EXPECT_TRUE(QFile::exists(out.document));
}

// With only the opener available, it receives the document path alone, without -n.
TEST_F(WordExportTest, WithoutTheWriterTheDesktopOpensItElseTheUserLearnsWhereItIs)
{
    addTemplate(WordForm::AppraisalApplication);
    host.startable = {QStringLiteral("xdg-open")};
    auto out = run(WordForm::AppraisalApplication);
    EXPECT_EQ(out.end, ExportEnd::OpenedByDesktop);
    EXPECT_EQ(host.started, (QList<QStringList>{{QStringLiteral("xdg-open"), out.document}}));

    // Clearing startable makes both starts fail. Clearing log lets the next run's entries be
    // counted from zero.
    host.startable.clear();
    host.log.clear();
    out = run(WordForm::AppraisalApplication);
    EXPECT_EQ(out.end, ExportEnd::LeftInFolder);
    // Four entries: the question, the two refused starts, then the message naming where the
    // document was saved.
    ASSERT_EQ(host.log.size(), 4);
    EXPECT_EQ(host.log[1], QStringLiteral("start:soffice"));
    EXPECT_EQ(host.log[2], QStringLiteral("start:xdg-open"));
    EXPECT_TRUE(host.log[3].startsWith(QStringLiteral("inform:提示:没有可以显示Word文档的程序，文档已保存在：")));
    EXPECT_TRUE(host.log[3].contains(out.document));
    EXPECT_TRUE(QFile::exists(out.document));
}

// Calling a stored fallback with the host acts out the started program exiting with a failure.
TEST_F(WordExportTest, AProgramThatSoonFailsPassesTheDocumentOnUntilTheUserIsTold)
{
    addTemplate(WordForm::AppraisalApplication);
    const auto out = run(WordForm::AppraisalApplication);
    ASSERT_EQ(out.end, ExportEnd::OpenedInWriter);
    ASSERT_EQ(host.fallbacks.size(), 1);
    host.log.clear();

    // The writer ends with a failure: the desktop's opener gets the document.
    host.fallbacks[0](host);
    // The writer's fallback tries the opener. Because xdg-open is still startable, it adds a
    // second start and a second fallback.
    EXPECT_EQ(host.log, QStringList{QStringLiteral("start:xdg-open")});
    ASSERT_EQ(host.started.size(), 2);
    EXPECT_EQ(host.started[1], (QStringList{QStringLiteral("xdg-open"), out.document}));

    // The opener fails too: the user learns where the document is.
    host.fallbacks[1](host);
    ASSERT_EQ(host.log.size(), 2);
    EXPECT_TRUE(host.log[1].startsWith(QStringLiteral("inform:提示:")));
    EXPECT_TRUE(host.log[1].contains(out.document));

    // A writer that fails while no opener can start: told at once.
    host.startable = {QStringLiteral("soffice")};
    host.log.clear();
    host.fallbacks[0](host);
    ASSERT_EQ(host.log.size(), 2);
    EXPECT_TRUE(host.log[1].contains(out.document));
}

TEST_F(WordExportTest, TemplatesThatCannotBeFilledAndFoldersThatCannotBeMadeAreToldInChinese)
{
    const QString tpl = QDir(data).filePath(word::templateFileName(WordForm::AppraisalApplication));
    // Each failing case must end as Failed, with exactly the question and one error. mid(6) skips
    // "error:" so only the message, paths aside, is checked to be Chinese. Nothing may be started
    // or left in temp.
    const auto failsWith = [&](const QString &reason, const QString &root = QString()) {
        host.log.clear();
        const CodeTables t = richTables();
        const auto out = word::exportWord(host, WordForm::AppraisalApplication, data, richRecord(), &t,
                                          root.isEmpty() ? temp : root);
        EXPECT_EQ(out.end, ExportEnd::Failed);
        ASSERT_EQ(host.log.size(), 2);
        EXPECT_TRUE(host.log[1].startsWith(QStringLiteral("error:") + reason)) << qPrintable(host.log[1]);
        EXPECT_TRUE(whollyChinese(host.log[1].mid(6), {tpl, data, root})) << qPrintable(host.log[1]);
        EXPECT_TRUE(host.started.isEmpty());
        EXPECT_TRUE(tempEntries().isEmpty()) << "no half-made folder is left";
    };
    // Plain text in the template's place gives the unreadable-format message with the template's
    // native path.
    writeFile(tpl, "not a word-processing template at all");
    failsWith(QStringLiteral("无法生成Word文档：模板“%1”无法读出：不是本程序能读的Word模板格式")
                  .arg(QDir::toNativeSeparators(tpl)));
    // A binary template of the old format, as older installations have them.
    writeFile(tpl, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(8192, '\x01'));
    failsWith(QStringLiteral("无法生成Word文档：模板“科学技术成果鉴定申请表.dot”是旧的二进制Word格式"));
    // The message must also include the save-as hint naming the .dotx format.
    EXPECT_TRUE(host.log[1].contains(QStringLiteral("另存为“Word 模板（.dotx）”格式")));

    // The documents folder cannot be made: its reason, in Chinese.
    QFile::remove(tpl);
    addTemplate(WordForm::AppraisalApplication);
    // A plain file named plain makes plain/t impossible to create, since a part of that path is a
    // file.
    writeFile(tmp.filePath(QStringLiteral("plain")), "x");
    const QString blocked = tmp.filePath(QStringLiteral("plain/t"));
    failsWith(QStringLiteral("无法建立文件夹 %1：路径中有一部分不是文件夹").arg(QDir::toNativeSeparators(blocked)),
              blocked);
}

// A template lacking bookmarks still yields an opened document. The log holds three entries:
// question, error, start.
TEST_F(WordExportTest, BookmarksATemplateLacksAreNamedAndTheRestIsFilled)
{
    // An application form standing where the certificate is looked for.
    ASSERT_TRUE(QFile::copy(
        QDir(QStringLiteral(WORD_TEMPLATE_DIR)).filePath(word::templateFileName(WordForm::AppraisalApplication)),
        QDir(data).filePath(word::templateFileName(WordForm::AppraisalCertificate))));
    const auto out = run(WordForm::AppraisalCertificate);
    EXPECT_EQ(out.end, ExportEnd::OpenedInWriter);
    ASSERT_EQ(host.log.size(), 3);
    // The box says how many and names the first five; the details list all.
    const QStringList expectedMissing = [] {
        QStringList missing;
        const QStringList present = word::documentBookmarks(
            QDir(QStringLiteral(WORD_TEMPLATE_DIR)).filePath(word::templateFileName(WordForm::AppraisalApplication)));
        for (const auto &t : written(WordForm::AppraisalCertificate, richRecord()))
            if (!present.contains(t.first, Qt::CaseInsensitive) && !missing.contains(t.first))
                missing << t.first;
        return missing;
    }();
    // More than five are needed to exercise the form that names five and ends the list with 等.
    ASSERT_GT(expectedMissing.size(), 5);
    EXPECT_EQ(host.log[1],
              QStringLiteral("error:模板“科学技术成果鉴定证书.dot”中缺少 %1 个书签，这些内容未能填入Word文档：%2 等。")
                  .arg(expectedMissing.size())
                  .arg(expectedMissing.mid(0, 5).join(QStringLiteral("、"))));
    // The details hold a heading line, then every missing name on its own line.
    EXPECT_EQ(host.details, QStringLiteral("缺少的书签：\n") + expectedMissing.join(u'\n'));
    EXPECT_TRUE(host.details.contains(QStringLiteral("\nitem_34_y\n")));
    // A bookmark both templates have must not be reported, and it is still filled.
    EXPECT_FALSE(host.details.contains(QStringLiteral("item_13_1"))) << "both forms have it";
    QMap<QString, QString> filled;
    for (const auto &p :
         word::filledTexts(QDir(data).filePath(word::templateFileName(WordForm::AppraisalCertificate)), out.document))
        filled.insert(p.first, p.second);
    // The filled text equals the record's value with each CR LF turned into a single CR.
    EXPECT_EQ(filled["item_13_1"],
              richRecord().record["ITEM_13_1"].replace(QStringLiteral("\r\n"), QStringLiteral("\r")));
}

// Runs the export through the real platform host. A fake soffice on PATH replaces any installed
// writer, and TestSeams records messages and program starts.
TEST_F(WordExportTest, ThroughThePlatformSeams)
{
    // A writer of its own on the PATH, whatever this machine has installed.
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    wordtest::touch(bin + QStringLiteral("/soffice"), true);
    const wordtest::PathTo path(bin);
    addTemplate(WordForm::BasicRegistration);
    // Seeding gives the data folder real code tables, so the registration export reads its
    // dictionary from there.
    seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
    testsupport::TestSeams seams;
    // Queues Ok as the answer to the question. verifyAllUsed then checks the queued answer was
    // consumed.
    seams.expectMessage(QStringLiteral("您确定输出word文档吗？"), platform::Ok);
    word::PlatformWordHost platformHost;
    const auto out = word::exportRegistrationWord(platformHost, data, richRecord(QStringLiteral("3")));
    seams.verifyAllUsed();
    // Only the question was shown: its caption, no icon, and Ok with Cancel.
    ASSERT_EQ(seams.calls().size(), 1u);
    EXPECT_EQ(seams.calls()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(seams.calls()[0].icon, platform::Icon::None);
    EXPECT_EQ(seams.calls()[0].buttons, platform::Ok | platform::Cancel);
    ASSERT_EQ(out.end, ExportEnd::OpenedInWriter);
    ASSERT_EQ(seams.programs().size(), 1u);
    EXPECT_EQ(seams.programs()[0].program, QStringLiteral("soffice"));
    EXPECT_EQ(seams.programs()[0].args, (QStringList{QStringLiteral("-n"), out.document}));
    // With this record the registration export chose the basic form, the only template installed.
    EXPECT_TRUE(out.document.endsWith(QStringLiteral("基础、软科学登记表.docx")));
    // The seed dictionary's name of the basic family's evaluation code.
    const QString tpl = QDir(data).filePath(word::templateFileName(WordForm::BasicRegistration));
    QMap<QString, QString> filled;
    for (const auto &p : word::filledTexts(tpl, out.document))
        filled.insert(p.first, p.second);
    EXPECT_EQ(filled["item_21"], QStringLiteral("验收"));
    // The document went to the documents folder under the redirected home. That folder is removed
    // before the second export.
    QDir(QFileInfo(out.document).path()).removeRecursively();

    // Second export: the question is answered, then the missing-template error is shown with the
    // Error icon, and no further program is started.
    seams.expectMessage(QStringLiteral("您确定输出word文档吗？"), platform::Ok);
    seams.expectMessage(QStringLiteral("您的电脑上没有相应的报表"), platform::Ok);
    EXPECT_EQ(word::exportAppraisalApplicationWord(platformHost, data, richRecord()).end, ExportEnd::NoTemplate);
    seams.verifyAllUsed();
    EXPECT_EQ(seams.calls().back().icon, platform::Icon::Error);
    EXPECT_EQ(seams.programs().size(), 1u) << "nothing more was started";
}

// Adds a helper that appends one row of named cells to a table file in the data folder.
class WordDataFolderTest : public WordExportTest {
protected:
    void add(const QString &table, const testsupport::Cells &cells) { testsupport::appendRow(data, table, cells); }
};

// Two kjcg records, with child rows for both mixed together. The query ordered by ITEM_4 makes
// 2007000001 current, and the snapshot must take only its rows.
TEST_F(WordDataFolderTest, RecordAndRowsAreTakenFromTheCurrentRecord)
{
    seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
    for (const char *key : {"2007000001", "2007000002"})
        add("kjcg", {{"ITEM_4", key},
                     {"ITEM_DQDM", "."},
                     {"ITEM_CGLB", "1"},
                     {"ITEM_3", QStringLiteral("成果") + key},
                     {"ITEM_145", "12.5"}});
    add("cgwcr", {{"ITEM_4", "2007000001"}, {"ITEM_DQDM", "."}, {"ITEM_187", "2"}, {"ITEM_180", QStringLiteral("乙")}});
    add("cgwcr",
        {{"ITEM_4", "2007000002"}, {"ITEM_DQDM", "."}, {"ITEM_187", "1"}, {"ITEM_180", QStringLiteral("别人")}});
    add("cgwcr", {{"ITEM_4", "2007000001"}, {"ITEM_DQDM", "."}, {"ITEM_187", "1"}, {"ITEM_180", QStringLiteral("甲")}});
    add("jdwyhmd",
        {{"ITEM_4", "2007000001"}, {"ITEM_DQDM", "."}, {"ITEM_194", "3"}, {"ITEM_192", QStringLiteral("委员")}});
    add("jdwyhmd",
        {{"ITEM_4", "2007000001"}, {"ITEM_DQDM", "."}, {"ITEM_194", "1"}, {"ITEM_192", QStringLiteral("主任")}});
    add("cgwcdw",
        {{"ITEM_4", "2007000001"}, {"ITEM_DQDM", "."}, {"ITEM_176", "2"}, {"ITEM_170", QStringLiteral("合作乙")}});
    add("cgwcdw",
        {{"ITEM_4", "2007000002"}, {"ITEM_DQDM", "."}, {"ITEM_176", "1"}, {"ITEM_170", QStringLiteral("别人的")}});
    add("cgwcdw",
        {{"ITEM_4", "2007000001"}, {"ITEM_DQDM", "."}, {"ITEM_176", "1"}, {"ITEM_170", QStringLiteral("合作甲")}});
    add("zlqk", {{"ITEM_4", "2007000001"}, {"ITEM_DQDM", "."}, {"PATENT_NO", "ZL1"}, {"PATENT_ST", "2"}});

    TDM dm(data);
    dm.OpenQuerySQL(dm.Qrykjcg, QStringLiteral("select * from kjcg order by ITEM_4"));
    const WordRecord rec = word::snapshotCurrentRecord(dm);
    EXPECT_EQ(rec.record["ITEM_3"], QStringLiteral("成果2007000001"));
    // Both upper- and lower-case field names return the record's values.
    EXPECT_EQ(rec.record["item_145"], QStringLiteral("12.5"));
    ASSERT_EQ(rec.persons.size(), 2);
    // 甲 was added last but has number 1, so persons are ordered by ITEM_187.
    EXPECT_EQ(rec.persons[0]["ITEM_180"], QStringLiteral("甲")) << "persons in order of their number";
    ASSERT_EQ(rec.committee.size(), 2);
    EXPECT_EQ(rec.committee[0]["ITEM_192"], QStringLiteral("主任")) << "committee by role rank";
    ASSERT_EQ(rec.organisations.size(), 2);
    // 合作乙 has ITEM_176 2 yet comes first, so organisations keep the table's order, not their
    // number.
    EXPECT_EQ(rec.organisations[0]["ITEM_170"], QStringLiteral("合作乙")) << "organisations in the table's order";
    ASSERT_EQ(rec.patents.size(), 1);
    EXPECT_EQ(rec.patents[0]["PATENT_ST"], QStringLiteral("2"));
    // Taking the snapshot must leave the shared child dataset unfiltered.
    EXPECT_FALSE(dm.TblCgwcdw.filtered()) << "the shared datasets are left alone";

    const CodeTables t = word::loadCodeTables(data);
    EXPECT_EQ(t.dict(QStringLiteral("item_21_l"), QStringLiteral("2")), QStringLiteral("验收"));
    EXPECT_FALSE(t.province(QStringLiteral("37")).isEmpty());
    // With the subject table present, even an unknown code gives a value. The next test shows an
    // absent table gives none.
    EXPECT_TRUE(t.subject(QStringLiteral("no such")).has_value());
}

// Removing the xkfl and ztflh files leaves those lookups empty, and the export writes the raw
// codes instead.
TEST_F(WordDataFolderTest, WithoutTheClassificationTablesTheExportGoesOnWithCodes)
{
    seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
    for (const QString &f :
         QDir(data).entryList({QStringLiteral("xkfl.*"), QStringLiteral("ztflh.*")}, QDir::Files, QDir::NoSort))
        ASSERT_TRUE(QFile::remove(QDir(data).filePath(f)));
    const CodeTables t = word::loadCodeTables(data);
    EXPECT_FALSE(t.subject(QStringLiteral("6202010")).has_value());
    EXPECT_FALSE(t.libraryClass(QStringLiteral("TU528")).has_value());

    addTemplate(WordForm::AppliedRegistration);
    // A null table pointer makes the export read the code tables from the data folder itself.
    const auto out = word::exportWord(host, WordForm::AppliedRegistration, data, richRecord(), nullptr, temp);
    ASSERT_EQ(out.end, ExportEnd::OpenedInWriter);
    QMap<QString, QString> filled;
    for (const auto &p :
         word::filledTexts(QDir(data).filePath(word::templateFileName(WordForm::AppliedRegistration)), out.document))
        filled.insert(p.first, p.second);
    EXPECT_EQ(filled["item_15"], QStringLiteral("6202010"));
    EXPECT_EQ(filled["item_12_1"], QStringLiteral("TU5"));
    EXPECT_EQ(filled["item_192_1"], QStringLiteral("评委1")) << "the lists after them are filled";
}

// Without zdxx.dbf, reading the tables fails. The export ends as Failed with a message naming that
// table, starts nothing and writes nothing.
TEST_F(WordDataFolderTest, AnUnreadableDictionaryEndsTheExportWithItsMessage)
{
    seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
    ASSERT_TRUE(QFile::remove(QDir(data).filePath(QStringLiteral("zdxx.dbf"))));
    addTemplate(WordForm::AppraisalApplication);
    const auto out = word::exportWord(host, WordForm::AppraisalApplication, data, richRecord(), nullptr, temp);
    EXPECT_EQ(out.end, ExportEnd::Failed);
    ASSERT_EQ(host.log.size(), 2);
    EXPECT_TRUE(host.log[1].startsWith(QStringLiteral("error:")));
    EXPECT_TRUE(host.log[1].contains(QStringLiteral("zdxx"), Qt::CaseInsensitive)) << qPrintable(host.log[1]);
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_TRUE(tempEntries().isEmpty());
}

// Builds a fake install: soffice and soffice.bin in a program folder, a link to soffice in bin,
// xdg-open and a chosen desktop handler in bin, and XDG_DATA_HOME under tmp.
TEST(WordWriter, AWriterWithoutDesktopFrontEndIsPassedOverForTheDesktopsOpener)
{
    QTemporaryDir tmp;
    const QString program = tmp.filePath(QStringLiteral("lib/office/program"));
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QDir().mkpath(program);
    QDir().mkpath(bin);
    wordtest::touch(program + QStringLiteral("/soffice"), true);
    wordtest::touch(program + QStringLiteral("/soffice.bin"), true);
    ASSERT_TRUE(QFile::link(program + QStringLiteral("/soffice"), bin + QStringLiteral("/soffice")));
    wordtest::touch(bin + QStringLiteral("/xdg-open"), true);
    wordtest::touch(bin + QStringLiteral("/words"), true);
    const QString applications = tmp.filePath(QStringLiteral("share/applications"));
    QDir().mkpath(applications);
    wordtest::desktopChooses(bin, applications, QStringLiteral("words"));
    const wordtest::EnvSet dataHome("XDG_DATA_HOME", tmp.filePath(QStringLiteral("share")));

    // Headless only: the link is followed to the program folder.
    EXPECT_FALSE(word::writerShowsWindows(bin + QStringLiteral("/soffice")));
    EXPECT_FALSE(word::writerShowsWindows(program + QStringLiteral("/soffice")));
    {
        const wordtest::PathTo path(bin);
        const wordtest::EnvSet display("DISPLAY", QStringLiteral(":0"));
        testsupport::TestSeams seams;
        word::PlatformWordHost host;
        // With a display and this PATH, the headless writer is refused without being recorded, and
        // the opener is started in its place.
        EXPECT_FALSE(
            host.startProgram(QStringLiteral("soffice"), {QStringLiteral("-n"), QStringLiteral("x.docx")}, {}));
        EXPECT_TRUE(host.startProgram(QStringLiteral("xdg-open"), {QStringLiteral("x.docx")}, {}));
        ASSERT_EQ(seams.programs().size(), 1u);
        EXPECT_EQ(seams.programs()[0].program, QStringLiteral("xdg-open"));
    }
    // With a front end it is used; a folder that is no writer's is trusted.
    wordtest::touch(program + QStringLiteral("/libvclplug_genlo.so"));
    EXPECT_TRUE(word::writerShowsWindows(bin + QStringLiteral("/soffice")));
    EXPECT_TRUE(word::writerShowsWindows(bin + QStringLiteral("/xdg-open")));
    {
        const wordtest::PathTo path(tmp.filePath(QStringLiteral("nowhere")));
        testsupport::TestSeams seams;
        word::PlatformWordHost host;
        // With a PATH holding no writer, the start fails and nothing is recorded.
        EXPECT_FALSE(host.startProgram(QStringLiteral("soffice"), {QStringLiteral("-n"), QStringLiteral("x.docx")}, {}))
            << "no writer on the PATH";
        EXPECT_TRUE(seams.programs().empty());
    }
}
