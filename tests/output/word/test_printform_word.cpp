// The print dialog's four Word buttons start their outputs for the record
// the dialog was opened with.

#include "wordfixtures.h"

#include "data/dm.h"
#include "output/ui/printform.h"
#include "output/word/docxfiller.h"
#include "output/word/wordbookmarks.h"
#include "seed_loader.h"
#include "support/printsamples.h"
#include "support/tablerows.h"
#include "support/testseams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using word::WordForm;

namespace {

// Members are built in declaration order. tmp comes first so that data, bin and home can be paths
// inside it, and savedDataPath copies the global DataPath before SetUp points it at the seeded
// folder; TearDown puts it back.
class PrintFormWordTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString data = tmp.filePath(QStringLiteral("data"));
    QString savedDataPath = DataPath;
    testsupport::TestSeams seams;
    // The dialog builds its report forms by name through this factory.
    TPrintForm form{[](const QString &name) { return report::ReportForm(name); }};
    QString bin = tmp.filePath(QStringLiteral("bin"));
    // Emplaced in SetUp only once bin and its soffice file exist.
    std::optional<wordtest::PathTo> path;
    // Documents land under this home; the expected path in the first test is
    // home/Documents/Sorvel.
    wordtest::HomeIn home{tmp.filePath(QStringLiteral("home"))};

    void SetUp() override
    {
        QDir().mkpath(bin);
        wordtest::touch(bin + QStringLiteral("/soffice"), true);
        path.emplace(bin);
        // The data folder is seeded from the resources, and templates are added per test, so a
        // test that adds none finds them missing.
        seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
        DataPath = data;
    }
    void TearDown() override
    {
        // Fails the test if any message set up with expectMessage was not shown.
        seams.verifyAllUsed();
        DataPath = savedDataPath;
        // The last argument of each started program is a document, and its folder is removed.
        for (const auto &p : seams.programs())
            if (!p.args.isEmpty())
                QDir(QFileInfo(p.args.last()).path()).removeRecursively();
    }
    // Copies the template kept with the sources into the seeded data folder under its own name. An
    // ASSERT inside a void helper ends only the helper, and the calling test goes on.
    void addTemplate(WordForm which)
    {
        const QString name = word::templateFileName(which);
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(WORD_TEMPLATE_DIR)).filePath(name), QDir(data).filePath(name)));
    }
    // What the last started document holds after the bookmark.
    QString filled(WordForm which, const QString &bookmark)
    {
        // The sentinel texts keep "nothing started" and "bookmark absent" apart from a bookmark
        // filled with an empty string.
        if (seams.programs().empty())
            return QStringLiteral("<nothing started>");
        // The document is the last argument of the latest started program, and it is read against
        // the template in the data folder.
        const QString doc = seams.programs().back().args.last();
        for (const auto &p : word::filledTexts(QDir(data).filePath(word::templateFileName(which)), doc))
            if (p.first == bookmark)
                return p.second;
        return QStringLiteral("<no bookmark>");
    }
};

} // namespace

TEST_F(PrintFormWordTest, EachButtonFillsItsTemplateFromTheDialogsRecord)
{
    for (WordForm f : {WordForm::AppliedRegistration, WordForm::BasicRegistration, WordForm::AppraisalApplication,
                       WordForm::AppraisalCertificate})
        addTemplate(f);
    const output::PrintRecord applied = testsupport::richPrintRecord(true);
    // Two organisation rows of the dialog's record, appended with number 2 before number 1; the
    // checks below expect this table order.
    for (const auto &[number, name] : {std::pair{"2", "乙单位"}, std::pair{"1", "甲单位"}})
        testsupport::appendRow(data, "cgwcdw",
                               {{"ITEM_4", applied.value(QStringLiteral("ITEM_4"))},
                                {"ITEM_DQDM", applied.value(QStringLiteral("ITEM_DQDM"))},
                                {"ITEM_176", number},
                                {"ITEM_170", QString::fromUtf8(name)}});
    // A row with another ITEM_4; it must not show in the document.
    testsupport::appendRow(data, "cgwcdw",
                           {{"ITEM_4", "2024000099"},
                            {"ITEM_DQDM", "110"},
                            {"ITEM_176", "1"},
                            {"ITEM_170", QStringLiteral("别的成果的单位")}});
    form.setRecord(applied);
    form.show();
    ASSERT_TRUE(form.YY_Button->isVisible());

    struct Click {
        QPushButton *button;
        WordForm form;
        const char *bookmark;
    };
    // These buttons show for the applied record. The basic-theory button is tried afterwards, with
    // the other record.
    for (const Click &c : {Click{form.YY_Button, WordForm::AppliedRegistration, "item_3"},
                           Click{form.Button5, WordForm::AppraisalApplication, "item_3_2"},
                           Click{form.Button6, WordForm::AppraisalCertificate, "item_3_1"}}) {
        // Each click first asks for confirmation, and Ok lets the output go on to start soffice.
        seams.expectMessage(QStringLiteral("您确定输出word文档吗？"), platform::Ok);
        c.button->click();
        ASSERT_FALSE(seams.programs().empty());
        EXPECT_EQ(seams.programs().back().program, QStringLiteral("soffice"));
        // The record's ITEM_3 goes into a different bookmark on each form.
        EXPECT_EQ(filled(c.form, QLatin1String(c.bookmark)), applied.value(QStringLiteral("ITEM_3")));
        EXPECT_EQ(filled(c.form, QStringLiteral("item_180_1")),
                  applied.persons.at(0).value(QStringLiteral("ITEM_180")));
        if (c.form == WordForm::AppliedRegistration) {
            // The organisations in the table's order, not by their numbers.
            EXPECT_EQ(filled(c.form, QStringLiteral("item_176_1")), QStringLiteral("2"));
            EXPECT_EQ(filled(c.form, QStringLiteral("item_170_1")), QStringLiteral("乙单位"));
            EXPECT_EQ(filled(c.form, QStringLiteral("item_170_2")), QStringLiteral("甲单位"));
            EXPECT_FALSE(
                (filled(c.form, QStringLiteral("patentl_no_1")) + filled(c.form, QStringLiteral("patent_no_1")))
                    .isEmpty());
        }
    }
    form.hide();

    // richPrintRecord(false) is a record for which the basic-theory button shows.
    form.setRecord(testsupport::richPrintRecord(false));
    form.show();
    ASSERT_TRUE(form.RJ_Button->isVisible());
    seams.expectMessage(QStringLiteral("您确定输出word文档吗？"), platform::Ok);
    form.RJ_Button->click();
    // In the program's folder of the officer's documents, beside the earlier ones.
    EXPECT_EQ(seams.programs().back().args.last(),
              tmp.filePath(QStringLiteral("home/Documents/Sorvel/基础、软科学登记表.docx")));
    EXPECT_EQ(filled(WordForm::BasicRegistration, QStringLiteral("item_192_1")),
              testsupport::richPrintRecord(false).committee.at(0).value(QStringLiteral("ITEM_192")));
}

TEST_F(PrintFormWordTest, CancelAndAMissingTemplateStartNothing)
{
    form.setRecord(testsupport::richPrintRecord(true));
    form.show();
    seams.expectMessage(QStringLiteral("您确定输出word文档吗？"), platform::Cancel);
    form.Button6->click();
    // The first click was cancelled at the question. The second is confirmed, but no template was
    // added, so the missing-report message follows and no program starts.
    seams.expectMessage(QStringLiteral("您确定输出word文档吗？"), platform::Ok);
    seams.expectMessage(QStringLiteral("您的电脑上没有相应的报表"), platform::Ok);
    form.Button6->click();
    EXPECT_TRUE(seams.programs().empty());
}
