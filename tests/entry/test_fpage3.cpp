// The project and appraisal page, opened through the main window's page
// button over a seeded data folder.
#include "data/dm.h"
#include "db/dataset.h"
#include "entry/fpage3.h"
#include "entry/pages.h"
#include "platform/core/seams.h"
#include "seed_loader.h"
#include "shell/mainform.h"
#include "support/fakeclock.h"
#include "support/seededfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testsupport::Fields;

// A complete applied-technology record on national-plan funding.
const Fields kNational = {{u"ITEM_126"_s, u"01;"_s},
                          {u"ITEM_140"_s, u"7"_s},
                          {u"ITEM_41_1"_s, u"03"_s},
                          {u"ITEM_127"_s, u"2009BAD12B03"_s},
                          {u"ITEM_127_1"_s, u"城市供水管网漏损智能监测"_s},
                          {u"ITEM_142_1"_s, u"1.5"_s},
                          {u"ITEM_142_2"_s, u"2"_s},
                          {u"ITEM_142"_s, u"3.5"_s},
                          {u"ITEM_141"_s, u"10"_s},
                          {u"ITEM_149"_s, u"13.5"_s},
                          {u"ITEM_21"_s, u"1"_s},
                          {u"ITEM_130"_s, u"湖北省科学技术厅"_s},
                          {u"ITEM_22"_s, u"鄂科鉴字[2009]第112号"_s},
                          {u"ITEM_34"_s, u"2009.11.05"_s}};

// Fixture over a seeded data folder; its helpers only wrap the base class's helpers so that each
// test reads as record keys and field names.
class Page3Test : public testsupport::SeededFolderTest {
protected:
    // The clock is fixed before the base setup runs, so whatever reads "now" sees one moment. The
    // date checks below rely on this: a year of 2013 is refused as later than now, while 2012 is
    // accepted.
    void SetUp() override
    {
        testsupport::FakeClock::activate(QDateTime(QDate(2012, 6, 1), QTime(9, 0)));
        SeededFolderTest::SetUp();
        addOrganisation();
    }
    // The record's fields as the table file holds them, joined by "|".
    QString stored(const QString &key, const QStringList &fields) { return storedFields(key, fields); }
    // Starts the program's windows and makes the record current.
    void start(const QString &key) { startAt(key); }
    // Turns the stored ITEM_CGLB of the record into an index by subtracting one, and passes the
    // first four characters of the key along with it. For example, a stored "2" gives index 1 and
    // "2009". A non-numeric value converts to 0, which gives -1.
    void select(const QString &key) { showRecord(stored(key, {u"ITEM_CGLB"_s}).toInt() - 1, key.left(4), key); }
    // Opens the page through its button; `driver` works it.
    void page(const std::function<void(TFpage3 *)> &driver) { throughPage(MainForm->btn_page03, Fpage3, driver); }
    // Because this is a void helper, a failed ASSERT here returns only from pick; the calling test
    // goes on with the box unchanged.
    static void pick(QComboBox *c, const QString &text)
    {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }
    // The national-plan highlight on Label1 is detected by an exact RGB match on the text colour,
    // so any other shade of red counts as not highlighted.
    static bool maroon(QLabel *l) { return l->palette().color(QPalette::WindowText) == QColor(128, 0, 0); }
    // What the page says below a field that refused or cut an input.
    static QString notice(QWidget *page)
    {
        // Empty when the notice label is absent or hidden, so a hidden label left over from an
        // earlier input is not read as a current notice.
        auto *l = page->findChild<QLabel *>(u"fieldNotice"_s);
        return l && l->isVisible() ? l->text() : QString();
    }
};

// Three records, one for each category value 1 to 3. Only the first carries the full national-plan
// data.
TEST_F(Page3Test, LoadsARecordOfEachCategory)
{
    record(u"2009000001"_s, u"1"_s, kNational);
    record(u"2009000002"_s, u"2"_s, {{u"ITEM_126"_s, u"08;"_s}, {u"ITEM_21"_s, u"4"_s}});
    record(u"2009000003"_s, u"3"_s, {{u"ITEM_126"_s, u"02;"_s}, {u"ITEM_21"_s, u"6"_s}});
    start(u"2009000001"_s);
    page([](TFpage3 *p) {
        EXPECT_EQ(p->windowTitle(), u"成果名称：成果2009000001"_s);
        EXPECT_EQ(p->size(), QSize(800, 600));
        // ITEM_126 "01;" ticks source box 01, and ITEM_140 "7" selects kind 7. Together they turn
        // the label maroon.
        EXPECT_TRUE(p->cb_126_01->isChecked() && p->RB_140_7->isChecked() && maroon(p->Label1));
        EXPECT_TRUE(p->CB_41->isVisible());
        EXPECT_EQ(p->Lb_41->text(), u"“国家计划”的下属分类"_s);
        EXPECT_EQ(p->CB_41->currentText(), u"03  国家科技支撑计划"_s);
        // The stored ITEM_34 "2009.11.05" is split across the year, month and day edits, and the
        // day keeps its leading zero.
        EXPECT_EQ(QStringList({p->Edt_127->text(), p->Edt_142_1->text(), p->Edt_142->text(), p->Edt_149->text(),
                               p->edt_22->text(), p->edt_34_y->text(), p->edt_34_m->text(), p->edt_34_d->text()}),
                  QStringList({u"2009BAD12B03"_s, u"1.5"_s, u"3.5"_s, u"13.5"_s, u"鄂科鉴字[2009]第112号"_s, u"2009"_s,
                               u"11"_s, u"05"_s}));
        // Category 1 shows the cb_21 appraisal list. The other categories show cb_21_l instead, as
        // the loop below checks.
        EXPECT_TRUE(p->cb_21->isVisible() && !p->cb_21_l->isVisible());
        EXPECT_EQ(p->cb_21->currentText(), u"1  鉴定"_s);
        // No save question is expected, so the test fails if the page asks on an unchanged record.
        p->quit01->click(); // nothing changed: no question
        EXPECT_FALSE(p->isVisible());
    });
    // select makes each record current before its page opens; the page is then read against that
    // record.
    for (const char *key : {"2009000002", "2009000003"}) {
        select(QLatin1String(key));
        page([](TFpage3 *p) {
            // The two records differ only in source, 08 or 02, so exactly one of the boxes must be
            // ticked.
            const bool soft = p->cb_126_08->isChecked();
            EXPECT_NE(soft, p->cb_126_02->isChecked());
            // No sub-class stored: the list stays hidden, even for a source that has some.
            EXPECT_TRUE(!p->CB_41->isVisible() && !p->Lb_41->isVisible() && !maroon(p->Label1));
            EXPECT_TRUE(p->cb_21_l->isVisible() && !p->cb_21->isVisible());
            EXPECT_EQ(p->cb_21_l->currentText(), soft ? u"4  评审"_s : u"6  结题"_s);
            // An empty concatenation shows that both the total and the year are blank for records
            // without funding or date.
            EXPECT_EQ(p->Edt_149->text() + p->edt_34_y->text(), QString());
        });
    }
}

TEST_F(Page3Test, NationalPlanKindsAndSourcesExcludeEachOther)
{
    record(u"2009000001"_s, u"1"_s, {{u"ITEM_126"_s, u"02;"_s}});
    start(u"2009000001"_s);
    page([](TFpage3 *p) {
        // Source 01 cannot be ticked directly. It follows only from choosing kind 7, as the next
        // lines show.
        EXPECT_FALSE(p->cb_126_01->isEnabled()); // reached through the kinds only
        p->RB_140_7->click();
        EXPECT_TRUE(p->cb_126_01->isChecked() && !p->cb_126_02->isChecked() && maroon(p->Label1));
        EXPECT_TRUE(p->CB_41->isVisible());
        // The count of 18 is the 17 seeded sub-classes of source 01 plus one blank item.
        EXPECT_EQ(p->CB_41->count(), 18); // 17 sub-classes of 01 and the blank item
        EXPECT_EQ(p->CB_41->itemText(0), u"01  国家重点基础研究发展计划（973计划）"_s);
        // After the list is refilled, nothing is selected until the user picks an item.
        EXPECT_EQ(p->CB_41->currentIndex(), -1);
        // Ticking another source clears source 01, the kind radio and the highlight together, and
        // the list switches to that source's sub-classes.
        p->cb_126_03->click();
        EXPECT_TRUE(!p->cb_126_01->isChecked() && !p->RB_140_7->isChecked() && !maroon(p->Label1));
        EXPECT_EQ(p->Lb_41->text(), u"“地方计划”的下属分类"_s);
        EXPECT_EQ(p->CB_41->itemText(0), u"01  省（自治区、直辖市）科技攻关计划"_s);
        // Source 08 has no sub-classes in the seed, so both the list and its caption are hidden.
        p->cb_126_08->click();
        EXPECT_TRUE(!p->cb_126_03->isChecked() && !p->CB_41->isVisible() && !p->Lb_41->isVisible());
    });
}

// A sub-class code of any length is stored whole: the code before its two
// blanks, not the item's first two characters.
TEST_F(Page3Test, PlanSubClassKeepsALongerCodeWhole)
{
    // Adds a sub-class with a four-character code under source 01, next to the seeded
    // two-character codes.
    append(u"dfjhzdxx"_s,
           {{u"item_126"_s, u"01"_s}, {u"item_41_"_s, u"0312"_s}, {u"xxmc"_s, u"国家科技支撑计划重点项目"_s}});
    record(u"2009000001"_s, u"1"_s, kNational);
    start(u"2009000001"_s);
    page([this](TFpage3 *p) {
        const int at = p->CB_41->findText(u"0312  国家科技支撑计划重点项目"_s);
        ASSERT_GE(at, 0);
        p->CB_41->setCurrentIndex(at);
        // setCurrentIndex does not emit activated, because Qt sends that signal only for user
        // choices. The test emits it itself so that the page's handler runs.
        emit p->CB_41->activated(at);
        expectWarning(u"储存成功！"_s);
        p->btnSave01->click();
    });
    // "0312" is stored in full, where the item's first two characters would give "03".
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_41_1"_s}), u"0312"_s);
}

// The German locale uses a comma as its decimal separator, so any locale-dependent parsing or
// formatting would show up as wrong text or wrong sums.
TEST_F(Page3Test, FundingIsCheckedAndSummedWithoutLocaleOrBinaryNoise)
{
    // The previous default locale is kept here so that it can be restored before the second page
    // run.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    record(u"2009000001"_s, u"1"_s, {{u"ITEM_141"_s, u"1234.5"_s}, {u"ITEM_126"_s, u"10;"_s}, {u"ITEM_21"_s, u"5"_s}});
    start(u"2009000001"_s);
    page([this](TFpage3 *p) {
        // The stored "1234.5" is shown with a point, even though the default locale is German.
        EXPECT_EQ(p->Edt_141->text(), u"1234.5"_s);
        const std::pair<QLineEdit *, QString> prefixes[] = {{p->Edt_142_1, u"读取数据时，发现“省级投入”:"_s},
                                                            {p->Edt_142_2, u"读取数据时，发现“地级投入”:"_s},
                                                            {p->Edt_142_3, u"读取数据时，发现“县级投入”:"_s},
                                                            {p->Edt_142, u"“地方投入”:"_s},
                                                            {p->Edt_141, u"“国家投入”:"_s},
                                                            {p->Edt_148, u"“部门投入”:"_s},
                                                            {p->Edt_143, u"“基金投入”:"_s},
                                                            {p->Edt_144, u"“自有资金”:"_s},
                                                            {p->Edt_243, u"“银行贷款”:"_s},
                                                            {p->Edt_244, u"“国外资金”:"_s},
                                                            {p->Edt_145, u"“其他”:"_s}};
        // The caption is found as the layout item just before the edit. This relies on each label
        // being added to the grid immediately before its edit.
        for (const auto &[edit, prefix] : prefixes) {
            // Each prefix names the caption beside its own edit.
            auto *grid = qobject_cast<QGridLayout *>(edit->parentWidget()->layout());
            ASSERT_TRUE(grid);
            auto *label = qobject_cast<QLabel *>(grid->itemAt(grid->indexOf(edit) - 1)->widget());
            ASSERT_TRUE(label);
            EXPECT_TRUE(prefix.endsWith(u"“"_s + label->text() + u"”:"_s)) << prefix.toStdString();
            expectWarning(prefix + u"1.2.3 不是正确的数据格式！现在已经置零"_s);
            // setText bypasses the key validator, so this exercises the check that runs on changed
            // text. That check names the field and resets it.
            edit->setText(u"1.2.3"_s); // pasted: the keys would not type it
            EXPECT_EQ(edit->text(), u"0"_s) << edit->objectName().toStdString();
        }
        p->Edt_145->clear();
        // QLineEdit emits inputRejected when a key is refused, so counting the signals counts the
        // refused keys.
        QSignalSpy refused(p->Edt_145, &QLineEdit::inputRejected);
        QTest::keyClicks(p->Edt_145, "1a,5.5");
        // From "1a,5.5", the letter and the comma are refused and the rest goes in, which makes
        // two rejections so far.
        EXPECT_EQ(p->Edt_145->text(), u"15.5"_s);
        // A second point, a fifth place after the point and an eighth
        // before it are refused at the key, without a box: the text stays
        // as it was and the next key goes in.
        QTest::keyClicks(p->Edt_145, ".7");
        EXPECT_EQ(p->Edt_145->text(), u"15.57"_s);
        QTest::keyClicks(p->Edt_145, "0011");
        EXPECT_EQ(p->Edt_145->text(), u"15.5700"_s);
        p->Edt_145->setCursorPosition(0);
        QTest::keyClicks(p->Edt_145, "123456");
        EXPECT_EQ(p->Edt_145->text(), u"1234515.5700"_s);
        // The six rejections are 'a' and ',', then the second '.', then the two extra '1's after
        // "5700", and finally '6' before the point. That '6' is refused because "12345" plus "15"
        // already makes seven places before the point.
        EXPECT_EQ(refused.size(), 6);
        EXPECT_EQ(notice(p), u"此处只能输入数字和一个小数点，小数点前最多7位，小数点后最多4位"_s);
        // A paste goes in only as the keys would type it: refused whole,
        // visibly, the field as it was; a figure with blanks around it goes in.
        p->Edt_244->clear();
        // Each paste is refused whole: "-5" for its sign, "2.5.1" for its second point, and
        // "12345678" for having eight places before the point.
        for (const QString &clip : {u"-5"_s, u"2.5.1"_s, u"12345678"_s}) {
            QGuiApplication::clipboard()->setText(clip);
            QTest::keyClick(p->Edt_244, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(p->Edt_244->text(), QString()) << clip.toStdString();
        }
        // The count of 8 refers to the last refused paste, "12345678", all eight characters of
        // which were left out.
        EXPECT_EQ(notice(p), u"此处只能输入数字和一个小数点，小数点前最多7位，小数点后最多4位；有8个字没有放入"_s);
        // Surrounding blanks and the trailing newline are dropped, and the figure itself goes in.
        QGuiApplication::clipboard()->setText(u" 12.5\n"_s);
        QTest::keyClick(p->Edt_244, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(p->Edt_244->text(), u"12.5"_s);
        p->Edt_244->clear();
        p->Edt_145->clear();
        p->Edt_142_1->setText(u"1.5"_s);
        p->Edt_142_2->setText(u"2"_s);
        p->Edt_142_3->clear();
        // The local sum adds the province, prefecture and county amounts, with the empty county
        // amount counting as zero: 1.5 + 2 = 3.5.
        EXPECT_EQ(p->Edt_142->text(), u"3.5"_s);
        p->Edt_141->setText(u"10"_s);
        // The total is national plus local here, because the other amounts were set to "0" by the
        // loop above: 10 + 3.5 = 13.5.
        EXPECT_EQ(p->Edt_149->text(), u"13.5"_s);
        p->Edt_142_1->setText(u"0.1"_s);
        p->Edt_142_2->setText(u"0.2"_s);
        // 0.1 + 0.2 shows as "0.3", not as a binary floating-point remainder, and the total
        // follows as 10.3.
        EXPECT_EQ(p->Edt_142->text(), u"0.3"_s);
        EXPECT_EQ(p->Edt_149->text(), u"10.3"_s);
        expectWarning(u"储存成功！"_s);
        p->btnSave01->click();
    });
    // The stored sums use a point, independent of the German default.
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_142"_s, u"ITEM_149"_s}), u"0.3|10.3"_s);
    QLocale::setDefault(before);

    // The seven places of the sums are those before the point: a total with
    // fractions that the field holds is stored.
    page([this](TFpage3 *p) {
        for (QLineEdit *e : {p->Edt_142_1, p->Edt_142_2, p->Edt_142_3, p->Edt_141, p->Edt_148, p->Edt_143, p->Edt_144,
                             p->Edt_243, p->Edt_244, p->Edt_145})
            e->clear();
        QTest::keyClicks(p->Edt_141, "9999.5");
        QTest::keyClicks(p->Edt_148, "9.25");
        // 9999.5 + 9.25 = 10008.75. That is five places before the point, so it fits within the
        // seven-place rule even though the full text is longer than seven characters.
        EXPECT_EQ(p->Edt_149->text(), u"10008.75"_s);
        expectWarning(u"储存成功！"_s);
        p->btnSave01->click();
    });
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_141"_s, u"ITEM_148"_s, u"ITEM_149"_s}), u"9999.5|9.25|10008.75"_s);
}

TEST_F(Page3Test, ChecksRunInScreenOrderAndWriteNothing)
{
    record(u"2009000001"_s, u"1"_s);
    start(u"2009000001"_s);
    page([this](TFpage3 *p) {
        // Focus is moved to an unrelated edit before each save, so a later focus check shows that
        // the page itself moved focus to the refused field.
        auto refused = [&](const QString &message, QWidget *focus = nullptr) {
            p->Edt_130->setFocus();
            expectWarning(message);
            p->btnSave01->click();
            if (focus) {
                EXPECT_EQ(p->focusWidget(), focus) << message.toStdString();
            }
        };
        refused(u"“评价形式”不能为空！"_s);
        // Choosing the blank item gives the same refusal as choosing nothing.
        pick(p->cb_21, u" "_s); // the blank item is no choice
        refused(u"“评价形式”不能为空！"_s);
        pick(p->cb_21, u"3  行业准入"_s);
        refused(u"“课题来源”不能为空！"_s);
        p->RB_140_3->click();
        // Three blanks count as an empty project number.
        p->Edt_127->setText(u"   "_s);
        refused(u"“课题来源”为“国家计划”的项目，“课题立项编号”不能为空！"_s);
        p->Edt_127->setText(u"2011CB707300"_s);
        refused(u"“课题来源”为“国家计划”的项目，“课题立项名称”不能为空！"_s);
        p->Edt_127_1->setText(u"长江中游湿地演变机理"_s);
        p->Edt_142_1->setText(u"9999999"_s);
        p->Edt_142_2->setText(u"1"_s);
        // 9999999 + 1 = 10000000, which is eight places before the point in the local sum.
        refused(u"经费最大长度不超得过7位！"_s); // the local sum
        p->Edt_142_1->clear();
        p->Edt_148->setText(u"9999999"_s);
        // With the province amount cleared, the total 9999999 plus the remaining local 1 again
        // reaches eight places.
        refused(u"经费最大长度不超得过7位！"_s); // the total
        p->Edt_148->clear();
        // Each row gives the year, month and day texts, the expected message, and the edit that
        // should hold focus afterwards, or null where focus is not checked.
        const struct {
            const char *y, *m, *d, *message;
            QLineEdit *focus;
        } dates[] = {{"1948", "", "", "非法年份！合理年份应为1949年至今!", p->edt_34_y},
                     {"2013", "5", "3", "非法年份！合理年份应为1949年至今!", p->edt_34_y},
                     {"2008", "13", "3", "非法月份!", p->edt_34_m},
                     {"2008", "5", "32", "非法日期!", p->edt_34_d},
                     {"2008", "5", "", "日期非法!", p->edt_34_y},
                     {"2008", "0", "3", "日期非法!", p->edt_34_y},
                     {"2008", "2", "30", "日期非法!", p->edt_34_y},
                     {"", "", "3", "日期非法!", p->edt_34_y}};
        for (const auto &d : dates) {
            p->edt_34_y->setText(QLatin1String(d.y));
            p->edt_34_m->setText(QLatin1String(d.m));
            p->edt_34_d->setText(QLatin1String(d.d));
            refused(QString::fromUtf8(d.message), d.focus);
        }
        // After every refusal the dataset is still in Browse, so no check left it in edit mode.
        EXPECT_EQ(DM->Qrykjcg.state(), db::DatasetState::Browse);
        // "|" means both ITEM_21 and ITEM_127 are still empty, so no field reached the table
        // before the checks passed.
        EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_21"_s, u"ITEM_127"_s}), u"|"_s);
        p->edt_34_y->setText(u"2012"_s);
        p->edt_34_m->setText(u"6"_s);
        p->edt_34_d->setText(u"1"_s);
        expectWarning(u"储存成功！"_s);
        p->btnSave01->click();
    });
    // The month and day are padded to two digits when stored.
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_34"_s}), u"2012.06.01"_s);
}

TEST_F(Page3Test, SaveWritesTheStoredForms)
{
    record(u"2009000001"_s, u"1"_s);
    // This second record, with full national data, is used by the soft-science half below.
    record(u"2009000002"_s, u"2"_s, kNational);
    start(u"2009000001"_s);
    page([this](TFpage3 *p) {
        p->RB_140_7->click();
        pick(p->CB_41, u"03  国家科技支撑计划"_s);
        p->Edt_127->setText(u"2009BAD12B03"_s);
        p->Edt_127_1->setText(u"城市供水管网漏损智能监测"_s);
        p->Edt_142_1->setText(u"1.5"_s);
        p->Edt_142_2->setText(u"2"_s);
        p->Edt_141->setText(u"10"_s);
        pick(p->cb_21, u"1  鉴定"_s);
        // The apostrophe is stored as typed, as the expected row shows.
        p->Edt_130->setText(u"O'Neil 评价中心"_s);
        p->edt_34_y->setText(u"2008"_s);
        p->edt_34_m->setText(u"5"_s);
        p->edt_34_d->setText(u"3"_s);
        expectWarning(u"储存成功！"_s);
        p->btnSave01->click();
    });
    const QStringList fields = {u"ITEM_126"_s, u"ITEM_140"_s, u"ITEM_41_1"_s, u"ITEM_142"_s,  u"ITEM_149"_s,
                                u"ITEM_21"_s,  u"ITEM_130"_s, u"ITEM_34"_s,   u"ITEM_127_1"_s};
    EXPECT_EQ(stored(u"2009000001"_s, fields),
              u"01;|7|03|3.5|13.5|1|O'Neil 评价中心|2008.05.03|城市供水管网漏损智能监测"_s);
    // A successful save marks the page button as complete.
    EXPECT_TRUE(TMainForm::isPageComplete(MainForm->btn_page03));
    EXPECT_EQ(MainForm->btn_page03->text(), u"课题立项，评价情况"_s);

    // A soft-science record: another source with the blank sub-class, its
    // own appraisal list, no date.
    select(u"2009000002"_s);
    page([this](TFpage3 *p) {
        // Ticking source 02 clears kind 7, so ITEM_140 and the sub-class are stored empty.
        p->cb_126_02->click();
        pick(p->CB_41, u" "_s);
        pick(p->cb_21_l, u"4  评审"_s);
        for (QLineEdit *e : {p->edt_34_y, p->edt_34_m, p->edt_34_d})
            e->clear();
        expectWarning(u"储存成功！"_s);
        p->btnSave01->click();
    });
    // The cleared date is stored empty. The sums and ITEM_130 carried over from the record are
    // written back unchanged.
    EXPECT_EQ(stored(u"2009000002"_s, fields), u"02;|||3.5|13.5|4|湖北省科学技术厅||城市供水管网漏损智能监测"_s);
}

TEST_F(Page3Test, LeavingAsksOnlyWhenTheControlsDifferFromTheRecord)
{
    record(u"2009000001"_s, u"1"_s, kNational);
    start(u"2009000001"_s);
    page([this](TFpage3 *p) {
        p->edt_34_d->setText(u"6"_s);
        // Answering No closes the page without writing anything, as the stored date shows
        // afterwards.
        expectSaveQuestion(platform::No);
        p->quit01->click();
        EXPECT_FALSE(p->isVisible());
    });
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_34"_s}), u"2009.11.05"_s);
    page([this](TFpage3 *p) {
        // A refused date keeps the page open, and no save question is asked before the check
        // passes.
        p->edt_34_y->setText(u"1900"_s); // an invalid page cannot be left
        expectWarning(u"非法年份！合理年份应为1949年至今!"_s);
        p->quit01->click();
        EXPECT_TRUE(p->isVisible());
        p->edt_34_y->setText(u"2009"_s);
        p->edt_34_d->setText(u"6"_s);
        // Answering Yes saves before closing, and the changed day is padded to "06".
        expectSaveQuestion(platform::Yes);
        expectWarning(u"储存成功！"_s);
        p->quit01->click();
        EXPECT_FALSE(p->isVisible());
    });
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_34"_s}), u"2009.11.06"_s);

    // Funding beyond seven places: 退出, Escape and the close box each tell
    // the rule once and the page stays; once the figure is mended it is left.
    page([this](TFpage3 *p) {
        // The original amounts are kept so they can be put back; with them restored, the page
        // matches the record again.
        const QString national = p->Edt_141->text(), other = p->Edt_148->text();
        p->Edt_141->setText(u"9999999"_s);
        p->Edt_148->setText(u"9999999"_s);
        // reject is the slot QDialog calls on Escape, and close is what the close box triggers, so
        // these cover the three ways of leaving.
        const std::function<void()> ways[] = {[p] { p->quit01->click(); }, [p] { p->reject(); }, [p] { p->close(); }};
        for (const auto &leave : ways) {
            // One warning is expected for each attempt, so a second box on the same attempt would
            // fail the test.
            expectWarning(u"经费最大长度不超得过7位！"_s);
            leave();
            EXPECT_TRUE(p->isVisible());
        }
        p->Edt_141->setText(national);
        p->Edt_148->setText(other);
        // With the amounts restored, the controls match the record again, so the page closes
        // without a question.
        p->close();
        EXPECT_FALSE(p->isVisible());
    });
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_141"_s, u"ITEM_149"_s}), u"10|13.5"_s);
}

// An amount its field cannot hold (set by the program: the keys never type
// it) is refused naming the label, not the table, the field or its type.
TEST_F(Page3Test, AnAmountWithMoreDecimalsThanItsFieldKeepsIsRefusedNamingTheLabel)
{
    // The stored amount is 1234.5 and the source is 10, so no national-plan checks are involved.
    record(u"2009000001"_s, u"1"_s, {{u"ITEM_141"_s, u"1234.5"_s}, {u"ITEM_126"_s, u"10;"_s}, {u"ITEM_21"_s, u"5"_s}});
    start(u"2009000001"_s);
    page([this](TFpage3 *p) {
        // Five decimal places is one more than the field keeps; this text could only be set by the
        // program, never typed.
        p->Edt_141->setText(u"0.00001"_s);
        expectWarning(u"“国家投入”放不下“0.00001”：小数点前最多10位，小数点后最多4位！"_s);
        p->btnSave01->click();
        // Focus goes to the offending edit, and the page stays open with the dataset in Browse.
        EXPECT_EQ(p->focusWidget(), p->Edt_141);
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(DM->Qrykjcg.state(), db::DatasetState::Browse);
    });
    // The stored value is unchanged, rather than rounded to fit the field.
    EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_141"_s}), u"1234.5"_s) << "not rounded to 0";
}

// A paste or an input method's text longer than its text field keeps what
// fits, and the field says how much did not go in.
TEST_F(Page3Test, TextsKeepWhatFitsAndSayHowMuchDidNotGoIn)
{
    record(u"2009000001"_s, u"1"_s, kNational);
    start(u"2009000001"_s);
    page([](TFpage3 *p) {
        p->Edt_127_1->clear();
        // The clipboard holds 500 copies of one two-byte character.
        QGuiApplication::clipboard()->setText(QString(500, QChar(0x8BC4)));
        QTest::keyClick(p->Edt_127_1, Qt::Key_V, Qt::ControlModifier);
        // The field allows 140 bytes, so 70 of these characters go in and 430 are left out.
        EXPECT_EQ(p->Edt_127_1->text(), QString(70, QChar(0x8BC4)));
        EXPECT_EQ(notice(p), u"此栏最多140个字节（一个汉字占两个字节）；有430个字没有放入"_s);
        // Thirty one-byte characters fill the 30-byte project number exactly.
        p->Edt_127->setText(QString(30, u'A'));
        QInputMethodEvent commit;
        commit.setCommitString(u"课题号"_s);
        QApplication::sendEvent(p->Edt_127, &commit);
        EXPECT_EQ(p->Edt_127->text(), QString(30, u'A'));
        // The three committed characters are all left out, and the notice counts them.
        EXPECT_EQ(notice(p), u"此栏最多30个字节（一个汉字占两个字节）；有3个字没有放入"_s);
    });
}

TEST_F(Page3Test, FailedSaveLeavesNoHalfWrittenRow)
{
    record(u"2009000001"_s, u"1"_s, kNational);
    start(u"2009000001"_s);
    page([this](TFpage3 *p) {
        p->Edt_127->setText(u"2010AA000001"_s);
        // 100 two-byte characters make 200 bytes, which is more than the 140 the field holds.
        p->Edt_127_1->setText(QString(100, QChar(0x7814))); // 200 bytes: more than the field holds
        expectBox(QString(), u"提示"_s, platform::Icon::None);
        p->btnSave01->click();
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(DM->Qrykjcg.state(), db::DatasetState::Browse);
        // Editing and posting the same row again writes the old project number, so none of the
        // failed save's values stayed in the row buffer.
        DM->Qrykjcg.edit(); // a later post of the same row carries nothing of the failed save
        DM->Qrykjcg.post();
        EXPECT_EQ(stored(u"2009000001"_s, {u"ITEM_127"_s}), u"2009BAD12B03"_s);
    });
}

TEST_F(Page3Test, SourceCodesWithQuotesOrStarsAreTextInTheSubClassFilter)
{
    // Source codes containing a quote, and a code starting with 9, are seeded side by side.
    add(u"dfjhzdxx"_s, {{u"item_126"_s, u"9'"_s}, {u"item_41_"_s, u"01"_s}, {u"xxmc"_s, u"试点专项"_s}});
    add(u"dfjhzdxx"_s, {{u"item_126"_s, u"90"_s}, {u"item_41_"_s, u"02"_s}, {u"xxmc"_s, u"其他专项"_s}});
    record(u"2009000001"_s, u"1"_s, {{u"ITEM_126"_s, u"9';"_s}, {u"ITEM_41_1"_s, u"01"_s}});
    start(u"2009000001"_s);
    page([](TFpage3 *p) {
        EXPECT_TRUE(p->CB_41->isVisible());
        EXPECT_EQ(p->CB_41->currentText(), u"01  试点专项"_s);
        // A source text shaped like a filter clause matches no code when it is taken as literal
        // text, so the list is hidden.
        p->GetItem41List(DM->TblDFJHZDXX, u"x' or item_126 <> '"_s, false, p->Lb_41, p->CB_41);
        EXPECT_FALSE(p->CB_41->isVisible());
        // "9*" is a code of its own, not every code beginning with 9.
        p->GetItem41List(DM->TblDFJHZDXX, u"9*"_s, false, p->Lb_41, p->CB_41);
        // On failure, the message prints the first item, which shows which code the filter
        // matched.
        EXPECT_FALSE(p->CB_41->isVisible()) << qPrintable(p->CB_41->itemText(0));
    });
}

} // namespace
