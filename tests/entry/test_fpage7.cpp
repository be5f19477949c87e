// The appraisal committee list (page 7) and its add/edit dialog, driven
// through the main window's page button over a seeded folder.
#include "data/dm.h"
#include "db/dataset.h"
#include "entry/finto7.h"
#include "entry/fpage7.h"
#include "entry/pages.h"
#include "platform/core/seams.h"
#include "seed_loader.h"
#include "shell/mainform.h"
#include "support/listpagetest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testsupport::Fields;

// The record key shared by the seeded result row and by every member row, so all of them belong to
// the record that start() shows.
const QString kKey = u"2010000012"_s;
// The two captions are the dialog's mode: the tests below show that a save under any other caption
// stores nothing.
const QString kAddCaption = u"新增－－【评价委员会名单】"_s;
const QString kEditCaption = u"修改－－【评价委员会名单】"_s;

// Each test starts from an organisation and one result record; members are seeded straight into
// the file or added through the page's dialog.
class CommitteeTest : public testsupport::ListPageTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, and the rows are seeded before any window starts, so the page
        // loads them when it opens.
        ListPageTest::SetUp();
        addOrganisation();
        add(u"kjcg"_s, {{u"ITEM_4"_s, kKey},
                        {u"ITEM_DQDM"_s, u"."_s},
                        {u"ITEM_CGLB"_s, u"1"_s},
                        {u"ITEM_3"_s, u"高寒地区沥青路面抗裂技术"_s}});
    }
    // Writes a member row directly, with sex "0" and a default title code "2"; the caller gives
    // the number, which lets tests seed gaps (1, 2, 5) or duplicates (7, 7).
    void member(int number, const QString &post, const QString &name, const QString &rank,
                const QString &title = u"2"_s)
    {
        add(u"jdwyhmd"_s, {{u"ITEM_4"_s, kKey},
                           {u"ITEM_DQDM"_s, u"."_s},
                           {u"ITEM_190"_s, QString::number(number)},
                           {u"ITEM_191"_s, post},
                           {u"ITEM_192"_s, name},
                           {u"ITEM_193"_s, u"0"_s},
                           {u"ITEM_194"_s, rank},
                           {u"ITEM_195"_s, u"长安大学公路学院"_s},
                           {u"ITEM_196"_s, u"道路工程"_s},
                           {u"ITEM_197"_s, u"路面材料"_s},
                           {u"ITEM_198"_s, title}});
    }
    void start()
    {
        // The windows start only after the seeding, so the page and its dataset load the rows
        // written so far.
        startWindows();
        showRecord(0, u"2010"_s, kKey);
    }
    // The stored members in file order: "number post name rank title".
    QStringList stored()
    {
        // Rows come back space-joined in the listed field order, e.g. "3 主任委员 王建军 1 a" for number,
        // post, name, rank, title.
        return tableRows(u"jdwyhmd"_s, {u"ITEM_190"_s, u"ITEM_191"_s, u"ITEM_192"_s, u"ITEM_194"_s, u"ITEM_198"_s});
    }
    // The names of the list as the page shows it.
    static QStringList listed()
    {
        // Reads each row by position through valueAt instead of stepping the cursor, so a later
        // selected() still sees the row the page left current.
        db::Dataset &ds = DM->QryJdwyhmd;
        QStringList out;
        const int name = ds.fieldByName(u"ITEM_192"_s).index();
        for (int i = 0; i < ds.recordCount(); ++i)
            out << ds.valueAt(i, name).toString();
        return out;
    }
    // The name at the dataset's current row, which is the row the page treats as selected.
    static QString selected() { return DM->QryJdwyhmd.fieldByName(u"ITEM_192"_s).asString(); }
    // The driver runs while page 7 is shown from the main window's page-7 button.
    void page(const std::function<void(TFpage7 *)> &driver) { throughPage(MainForm->btn_page07, Fpage7, driver); }
    void dialog(const std::function<void(TFinto7 *)> &driver) { onDialog(u"Finto7"_s, Finto7, driver); }
    void oneChair()
    {
        // The one-chair refusal comes with no icon and is answered Ok.
        seams.expectMessage(u"只能有一个主任委员"_s, [](const platform::MessageCall &c) {
            EXPECT_EQ(c.icon, platform::Icon::None);
            return platform::Ok;
        });
    }
    // The user chooses a post (the change handler runs on a user's pick only).
    static void choosePost(TFinto7 *d, const QString &post)
    {
        pick(d->cbwy_191, post);
        // Qt emits activated only on user interaction, not on setCurrentIndex, so it is emitted
        // here to make the dialog's post handler, which holds the one-chair check, run.
        emit d->cbwy_191->activated(d->cbwy_191->currentIndex());
    }
    // Fills every required input (post, name, sex 女, title), expects the saved message and checks
    // that the dialog closed after storing.
    void addThroughDialog(TFpage7 *p, const QString &post, const QString &name, const QString &title = u"3  副高"_s)
    {
        dialog([=, this](TFinto7 *d) {
            EXPECT_EQ(d->windowTitle(), kAddCaption);
            choosePost(d, post);
            d->Edtwy_192->setText(name);
            pick(d->cbwy_193, u"1  女"_s);
            pick(d->cbwy_198, title);
            d->edtwy_195->setText(u"哈尔滨工业大学交通科学与工程学院"_s);
            expectSaved();
            d->Button1->click();
            EXPECT_FALSE(d->isVisible());
        });
        // Button2 opens the dialog in add mode, and the driver set just above runs while it is
        // modal.
        p->Button2->click();
    }
};

// Rank follows the post (主任委员 1, 副主任委员 2, 委员 3); the list sorts by rank, then by the order of
// adding, while the file keeps the order of adding.
TEST_F(CommitteeTest, MembersAreListedByRankInTheOrderTheyWereAdded)
{
    start();
    page([&](TFpage7 *p) {
        EXPECT_EQ(p->windowTitle(), u"成果名称：高寒地区沥青路面抗裂技术"_s);
        EXPECT_EQ(p->size(), QSize(800, 600));
        EXPECT_TRUE(p->windowFlags() & Qt::WindowCloseButtonHint);
        addThroughDialog(p, u"委员"_s, u"刘海"_s);
        addThroughDialog(p, u"副主任委员"_s, u"陈静"_s);
        addThroughDialog(p, u"主任委员"_s, u"王建军"_s, u"a  两院院士"_s);
        // The blank title item " " is accepted and stored as an empty title, as the fourth stored
        // row shows.
        addThroughDialog(p, u"委员"_s, u"赵磊"_s, u" "_s);
        addThroughDialog(p, u"副主任委员"_s, u"孙丽"_s);
        EXPECT_EQ(listed(), QStringList({u"王建军"_s, u"陈静"_s, u"孙丽"_s, u"刘海"_s, u"赵磊"_s}));
        // After five adds the current row is the last one stored, even though sorting put it third
        // in the list.
        EXPECT_EQ(selected(), u"孙丽"_s); // the member just stored
        // Codes show as their texts in the grid.
        const QModelIndex sex = p->DBGrid3->model()->index(0, 2), title = p->DBGrid3->model()->index(0, 6);
        auto shown = [&](const QModelIndex &i) {
            return static_cast<QStyledItemDelegate *>(p->DBGrid3->itemDelegateForColumn(i.column()))
                ->displayText(i.data(), QLocale());
        };
        // The delegates drop the code and keep the text after it: "1  女" shows as "  女" and title
        // code "a" shows as "  两院院士".
        EXPECT_EQ(shown(sex), u"  女"_s);
        EXPECT_EQ(shown(title), u"  两院院士"_s);
        p->quit01->click();
    });
    // Numbers 1..5 follow the order of adding, not the ranked list order.
    EXPECT_EQ(stored(), QStringList({u"1 委员 刘海 3 3"_s, u"2 副主任委员 陈静 2 3"_s, u"3 主任委员 王建军 1 a"_s,
                                     u"4 委员 赵磊 3 "_s, u"5 副主任委员 孙丽 2 3"_s}));
    // Leaving through 退出 marks the page complete and gives its button the page's name.
    EXPECT_TRUE(TMainForm::isPageComplete(MainForm->btn_page07));
    EXPECT_EQ(MainForm->btn_page07->text(), u"评价委员会名单"_s);
}

TEST_F(CommitteeTest, OnlyOneChairIsAllowed)
{
    member(1, u"主任委员"_s, u"王建军"_s, u"1"_s);
    member(2, u"委员"_s, u"刘海"_s, u"3"_s);
    member(3, u"委员"_s, u"赵磊"_s, u"3"_s);
    start();
    page([&](TFpage7 *p) {
        // A second chair: refused when chosen, "委员" stands instead, and
        // the member being edited stays selected although the scan moved.
        DM->QryJdwyhmd.moveToPosition(2);
        dialog([&](TFinto7 *d) {
            EXPECT_EQ(d->windowTitle(), kEditCaption);
            EXPECT_EQ(d->Edtwy_192->text(), u"赵磊"_s);
            oneChair();
            choosePost(d, u"主任委员"_s);
            EXPECT_EQ(d->cbwy_191->currentText(), u"委员"_s);
            EXPECT_EQ(selected(), u"赵磊"_s);
            d->edtwy_197->setText(u"道路检测"_s);
            expectSaved();
            d->Button1->click();
        });
        p->btnSave01->click();
        // The chair choosing "主任委员" again is told the same.
        DM->QryJdwyhmd.first();
        // The existing chair choosing 主任委员 again is refused too and falls back to 委员; answering No
        // to the leaving question keeps the stored row as it was.
        dialog([&](TFinto7 *d) {
            EXPECT_EQ(d->cbwy_191->currentText(), u"主任委员"_s);
            oneChair();
            choosePost(d, u"主任委员"_s);
            EXPECT_EQ(d->cbwy_191->currentText(), u"委员"_s);
            seams.expectMessage(u"记录已更改，是否保存后退出？"_s, platform::No);
            d->Button2->click();
        });
        p->btnSave01->click();
        // A vice-chair is no chair.
        dialog([&](TFinto7 *d) {
            choosePost(d, u"副主任委员"_s);
            EXPECT_EQ(d->cbwy_191->currentText(), u"副主任委员"_s);
            d->Button2->click();
        });
        p->Button2->click();
        p->quit01->click();
    });
    // The stored posts are unchanged; 赵磊's edit touched only a field that stored() does not show.
    EXPECT_EQ(stored(), QStringList({u"1 主任委员 王建军 1 2"_s, u"2 委员 刘海 3 2"_s, u"3 委员 赵磊 3 2"_s}));
}

TEST_F(CommitteeTest, AnEditLandsOnTheMemberItWasLoadedFrom)
{
    // Imported rows that share a member number: only the position tells
    // them apart, and the chair scan moves the cursor across both.
    member(4, u"主任委员"_s, u"王建军"_s, u"1"_s);
    member(7, u"委员"_s, u"刘海"_s, u"3"_s);
    member(7, u"委员"_s, u"赵磊"_s, u"3"_s);
    start();
    page([&](TFpage7 *p) {
        DM->QryJdwyhmd.moveToPosition(2);
        dialog([&](TFinto7 *d) {
            EXPECT_EQ(d->Edtwy_192->text(), u"赵磊"_s);
            oneChair();
            choosePost(d, u"主任委员"_s);
            DM->QryJdwyhmd.first(); // anything else moving the list
            choosePost(d, u"副主任委员"_s);
            expectSaved();
            d->Button1->click();
        });
        p->btnSave01->click();
        // 赵磊, now a vice-chair with rank 2, moves ahead of 刘海.
        EXPECT_EQ(listed(), QStringList({u"王建军"_s, u"赵磊"_s, u"刘海"_s}));
        p->quit01->click();
    });
    EXPECT_EQ(stored(), QStringList({u"4 主任委员 王建军 1 2"_s, u"7 委员 刘海 3 2"_s, u"7 副主任委员 赵磊 2 2"_s}));
}

// A new member gets the largest number plus one, here 5 + 1 = 6, and a delete leaves the gap
// without renumbering, unlike the patents list.
TEST_F(CommitteeTest, MemberNumbersContinueFromTheLargestAndAreNeverRenumbered)
{
    member(1, u"委员"_s, u"甲"_s, u"3"_s);
    member(2, u"委员"_s, u"乙"_s, u"3"_s);
    member(5, u"委员"_s, u"丙"_s, u"3"_s);
    start();
    page([&](TFpage7 *p) {
        addThroughDialog(p, u"委员"_s, u"丁"_s);
        // All members share rank 3, so the list keeps the order of adding and position 1 is 乙.
        DM->QryJdwyhmd.moveToPosition(1);
        // The answer is registered before Button1, the delete, asks its question.
        answerDelete(platform::Yes);
        p->Button1->click();
        EXPECT_EQ(listed(), QStringList({u"甲"_s, u"丙"_s, u"丁"_s}));
        p->quit01->click();
    });
    EXPECT_EQ(stored(), QStringList({u"1 委员 甲 3 2"_s, u"5 委员 丙 3 2"_s, u"6 委员 丁 3 3"_s}));
}

// A stored empty title and a name of only spaces: the blank shows as " " and is kept, while a name
// of spaces counts as empty.
TEST_F(CommitteeTest, RequiredInputsAndTheCaptionDecideTheSave)
{
    member(1, u"委员"_s, u"刘海"_s, u"3"_s, QString());
    start();
    page([&](TFpage7 *p) {
        dialog([&](TFinto7 *d) {
            // A stored empty title shows as the blank item and is kept.
            EXPECT_EQ(d->cbwy_198->currentText(), u" "_s);
            EXPECT_EQ(d->cbwy_193->currentText(), u"0  男"_s);
            EXPECT_EQ(d->cbwy_193->findText(u" "_s), -1); // sex has no blank item
            d->Edtwy_192->setText(u"  "_s);
            expectWarning(u"\"姓名\"不能为空！"_s);
            d->Button1->click();
            EXPECT_TRUE(d->isVisible());
            // Any other caption: the save does nothing.
            d->Edtwy_192->setText(u"刘海涛"_s);
            d->setWindowTitle(u"评价委员会名单"_s);
            // Under a caption of neither mode save() returns false and shows no message.
            EXPECT_FALSE(d->save());
            d->setWindowTitle(kEditCaption);
            expectSaved();
            d->Button1->click();
        });
        p->btnSave01->click();
        // The checks in order: post, name, sex, title.
        dialog([&](TFinto7 *d) {
            EXPECT_EQ(d->cbwy_191->currentIndex(), -1);
            EXPECT_EQ(d->cbwy_193->currentIndex(), -1);
            EXPECT_EQ(d->cbwy_198->currentIndex(), -1);
            EXPECT_EQ(d->Edtwy_192->text(), QString());
            expectWarning(u"\"评价委员会职务\"不能为空！"_s);
            d->Button1->click();
            choosePost(d, u"委员"_s);
            expectWarning(u"\"姓名\"不能为空！"_s);
            d->Button1->click();
            d->Edtwy_192->setText(u"陈静"_s);
            expectWarning(u"\"性别\"不能为空！"_s);
            d->Button1->click();
            pick(d->cbwy_193, u"1  女"_s);
            expectWarning(u"\"职称\"不能为空！"_s);
            d->Button1->click();
            pick(d->cbwy_198, u"9  其他"_s);
            expectSaved();
            d->Button1->click();
            EXPECT_FALSE(d->isVisible());
        });
        p->Button2->click();
        p->quit01->click();
    });
    EXPECT_EQ(stored(), QStringList({u"1 委员 刘海涛 3 "_s, u"2 委员 陈静 3 9"_s}));
}

// "Save before leaving?" answered Yes with a check failing: the message, and
// the dialog stays open on the failing field with what was typed.
TEST_F(CommitteeTest, YesToTheLeavingQuestionKeepsARefusedEntry)
{
    start();
    page([&](TFpage7 *p) {
        dialog([&](TFinto7 *d) {
            choosePost(d, u"委员"_s);
            d->Edtwy_192->setText(u"陈静"_s);
            d->edtwy_197->setText(u"道路检测"_s);
            seams.expectMessage(u"记录已更改，是否保存后退出？"_s, platform::Yes);
            expectWarning(u"\"性别\"不能为空！"_s);
            d->Button2->click();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), d->cbwy_193);
            EXPECT_EQ(d->Edtwy_192->text(), u"陈静"_s);
            pick(d->cbwy_193, u"1  女"_s);
            pick(d->cbwy_198, u"9  其他"_s);
            seams.expectMessage(u"记录已更改，是否保存后退出？"_s, platform::Yes);
            expectSaved();
            d->Button2->click();
            EXPECT_FALSE(d->isVisible());
        });
        p->Button2->click();
        p->quit01->click();
    });
    EXPECT_EQ(stored(), QStringList({u"1 委员 陈静 3 9"_s}));
}

// The dictionary row is seeded before start() so the title combo offers the two-character code.
TEST_F(CommitteeTest, TwoCharacterTitleCodesKeepTheirMeaning)
{
    // An older dictionary gives the academicians two-character codes.
    add(u"zdxx"_s, {{u"zddm"_s, u"item_198"_s}, {u"xxdm"_s, u"1b"_s}, {u"xxmc"_s, u"中科院院士（旧）"_s}});
    start();
    page([&](TFpage7 *p) {
        addThroughDialog(p, u"主任委员"_s, u"王建军"_s, u"1b  中科院院士（旧）"_s);
        dialog([&](TFinto7 *d) {
            EXPECT_TRUE(d->cbwy_198->currentText().contains(u"中科院院士"_s))
                << d->cbwy_198->currentText().toStdString();
            d->Button2->click(); // unchanged: no question
            EXPECT_FALSE(d->isVisible());
        });
        p->btnSave01->click();
        p->quit01->click();
    });
    // The stored title is "b", yet reopening still shows the 中科院院士 item and quitting asks nothing,
    // so the loaded value reads as unchanged.
    EXPECT_EQ(stored(), QStringList({u"1 主任委员 王建军 1 b"_s}));
}

TEST_F(CommitteeTest, LeavingMarksThePageOnlyThroughQuitAndAlwaysRecomputesTheCommands)
{
    start();
    // The page starts incomplete with another caption, so the test can see which way of leaving
    // sets them.
    TMainForm::setPageComplete(MainForm->btn_page07, false);
    MainForm->btn_page07->setText(u"第七页"_s);
    page([&](TFpage7 *p) {
        // The list is enabled before leaving, so a disabled list afterwards can only come from the
        // recompute on leaving.
        MainForm->DBGrid1->setEnabled(true);
        p->close(); // the close box
        EXPECT_FALSE(p->isVisible());
    });
    EXPECT_FALSE(TMainForm::isPageComplete(MainForm->btn_page07));
    EXPECT_EQ(MainForm->btn_page07->text(), u"第七页"_s);
    // The record's other pages are incomplete: the recomputed state locks the list.
    EXPECT_FALSE(MainForm->DBGrid1->isEnabled());
    page([&](TFpage7 *p) {
        MainForm->DBGrid1->setEnabled(true);
        // Quitting an untouched add dialog asks nothing; an empty list may be left.
        dialog([&](TFinto7 *d) { d->Button2->click(); });
        p->Button2->click();
        p->quit01->click();
        EXPECT_FALSE(p->isVisible());
    });
    // Leaving by 退出 with an empty list still marks the page complete and renames its button, while
    // the list stays disabled because the other pages remain incomplete.
    EXPECT_TRUE(TMainForm::isPageComplete(MainForm->btn_page07));
    EXPECT_EQ(MainForm->btn_page07->text(), u"评价委员会名单"_s);
    EXPECT_FALSE(MainForm->DBGrid1->isEnabled());
}

} // namespace
