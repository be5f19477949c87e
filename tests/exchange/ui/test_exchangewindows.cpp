#include "arjbuild.h"
#include "data/dm.h"
#include "data/schema.h"
#include "db/dataset.h"
#include "db/folder.h"
#include "db/gbk.h"
#include "exchange/archiver.h"
#include "exchange/importer.h"
#include "exchange/ui/codemanage.h"
#include "exchange/ui/fileanimation.h"
#include "exchange/ui/formin.h"
#include "exchange/ui/formout.h"
#include "fakearchiver.h"
#include "forms/dbgrid.h"
#include "peerwriter.h"
#include "seed_loader.h"
#include "shell/mainform.h"
#include "support/tablerows.h"
#include "support/testseams.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

class ExchangeWindows : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString data = tmp.filePath(QStringLiteral("data"));
    QString out = tmp.filePath(QStringLiteral("out"));
    testsupport::TestSeams seams;
    testsupport::FakeArchiver fake;

    void SetUp() override
    {
        seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
        QDir().mkpath(out);
        for (int i = 1; i <= 3; ++i)
            addRecord(QStringLiteral("200500000%1").arg(i), QStringLiteral("成果%1").arg(i));
        DM = new TDM(data);
    }
    void TearDown() override
    {
        delete DM;
        DM = nullptr;
    }
    void addRecord(const QString &key, const QString &name)
    {
        testsupport::appendRow(data, QStringLiteral("kjcg"),
                               {{QStringLiteral("ITEM_4"), key},
                                {QStringLiteral("ITEM_DQDM"), QStringLiteral(".")},
                                {QStringLiteral("ITEM_3"), name},
                                {QStringLiteral("ITEM_9"), QStringLiteral("单位")},
                                {QStringLiteral("ITEM_CGLB"), QStringLiteral("1")}});
        testsupport::appendRow(data, QStringLiteral("cgwcr"),
                               {{QStringLiteral("ITEM_4"), key},
                                {QStringLiteral("ITEM_DQDM"), QStringLiteral(".")},
                                {QStringLiteral("ITEM_180"), name + QStringLiteral("人")}});
    }
    // Shows the import window, chooses the package in `out` and loads it.
    void loadPackage(TFormin &w)
    {
        w.setArchiver(&fake);
        w.show();
        seams.answerFileDialog(out + QStringLiteral("/cgsbqy.arj"));
        w.Button1->click();
        seams.expectMessage(QStringLiteral("导入完毕！"), platform::Ok);
        w.Button3->click();
    }
    int count(const QString &table)
    {
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(table);
        t.open();
        return t.recordCount();
    }
};

} // namespace

TEST_F(ExchangeWindows, ExportByYearTakesExactlyTheRecordsOfTheChosenKeyStart)
{
    // Keys another program wrote: their first four characters are listed as
    // years and select their own records only, a '*' or a quote being text.
    delete DM;
    addRecord(QStringLiteral("200*000001"), QStringLiteral("星号成果"));
    addRecord(QStringLiteral("20'9000001"), QStringLiteral("引号成果"));
    DM = new TDM(data);
    TFormout w;
    w.setArchiver(&fake);
    w.show();
    QStringList years;
    for (int i = 0; i < w.ComboBox2->count(); ++i)
        years << w.ComboBox2->itemText(i);
    EXPECT_EQ(years, (QStringList{QStringLiteral("2005"), QStringLiteral("200*"), QStringLiteral("20'9")}));
    w.RadioButton7->click();
    auto choose = [&](const QString &year) {
        w.ComboBox2->setCurrentIndex(w.ComboBox2->findText(year));
        emit w.ComboBox2->activated(w.ComboBox2->currentIndex());
        return w.Label1->text();
    };
    EXPECT_EQ(choose(QStringLiteral("2005")), QStringLiteral("选择了3记录！"));
    EXPECT_EQ(choose(QStringLiteral("200*")), QStringLiteral("选择了1记录！"));
    EXPECT_EQ(choose(QStringLiteral("20'9")), QStringLiteral("选择了1记录！"));
    seams.verifyAllUsed();
    w.Button1->click();
}

TEST_F(ExchangeWindows, ExportAllThenImportIntoTheSameFolder)
{
    {
        TFormout w;
        w.setArchiver(&fake);
        w.show();
        EXPECT_FALSE(w.Button2->isEnabled());
        EXPECT_EQ(w.ComboBox2->count(), 1);
        EXPECT_FALSE(w.LabelAllHint->isVisibleTo(&w));
        w.RadioButton5->click();
        EXPECT_EQ(w.Label1->text(), QStringLiteral("选择了3记录！"));
        // While "全部" is on its hint says how to take every record again.
        EXPECT_TRUE(w.LabelAllHint->isVisibleTo(&w));
        EXPECT_EQ(w.LabelAllHint->text(), QStringLiteral("再次选择全部项目请双击"));
        EXPECT_EQ(w.RadioButton5->toolTip(), QStringLiteral("再次选择全部项目请双击"));
        w.Edit1->setText(out);
        // A Ctrl-click takes one record out of the selection.
        w.DBGrid1->selectionModel()->select(w.DBGrid1->model()->index(1, 0),
                                            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        EXPECT_EQ(w.Label1->text(), QStringLiteral("选择了2记录！"));
        EXPECT_EQ(w.selectedRows(), (QList<int>{0, 2}));
        EXPECT_EQ(w.Label1->text(), QStringLiteral("选择了2记录！"));
        // A double click on "全部", which is on already, takes them all again.
        const QPoint at(8, w.RadioButton5->height() / 2);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                               QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, w.RadioButton5->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w.RadioButton5, &e);
        }
        EXPECT_EQ(w.Label1->text(), QStringLiteral("选择了3记录！"));
        w.RadioButton7->click();
        EXPECT_FALSE(w.LabelAllHint->isVisibleTo(&w));
        w.RadioButton5->click();
        seams.expectMessage(QStringLiteral("你已打包成功!文件在"), [this](const platform::MessageCall &c) {
            EXPECT_EQ(c.text, QStringLiteral("你已打包成功!文件在") + out + QStringLiteral("/cgsbqy.arj"));
            return platform::Ok;
        });
        w.Button2->click();
        EXPECT_EQ(w.Label1->text(), QStringLiteral("选择了3记录！"));
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("/cgsbqy.arj")));
        EXPECT_EQ(fake.list(out + QStringLiteral("/cgsbqy.arj")).size(), 7);
        w.Button1->click();
    }

    TFormin w;
    w.setArchiver(&fake);
    w.show();
    EXPECT_FALSE(w.Button3->isEnabled());
    seams.answerFileDialog(out + QStringLiteral("/cgsbqy.arj"));
    w.Button1->click();
    EXPECT_EQ(w.Edit1->text(), out + QStringLiteral("/cgsbqy.arj")); // as chosen, not upper-cased
    ASSERT_TRUE(w.Button3->isEnabled());
    // The bar moves from the first rows on while the working sign runs
    // beside the file it is at; the bar is full when the closing message
    // comes, and no file is named beside it any more.
    QList<int> shown;
    bool signWhileMoving = true;
    QObject::connect(w.Gauge1, &QProgressBar::valueChanged, [&](int v) {
        shown << v * 100 / std::max(1, w.Gauge1->maximum());
        signWhileMoving = signWhileMoving && w.Animate1->isRunning() && w.Panel4->isVisibleTo(&w);
    });
    seams.expectMessage(QStringLiteral("导入完毕！"), [&](const platform::MessageCall &) {
        EXPECT_EQ(w.Gauge1->value(), w.Gauge1->maximum());
        EXPECT_FALSE(w.Animate1->isRunning());
        EXPECT_FALSE(w.Panel4->isVisibleTo(&w)) << w.Label5->text().toStdString();
        return platform::Ok;
    });
    w.Button3->click();
    EXPECT_TRUE(signWhileMoving);
    EXPECT_FALSE(w.Animate1->isRunning());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int p) { return p > 0 && p <= 50; })) << shown.size();
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(w.Label6->text(), QStringLiteral("记录条数:3条；"));
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("其中：应用技术3条，基础理论0条，软科学0条。"));
    EXPECT_TRUE(w.Button4->isEnabled());
    EXPECT_FALSE(w.Button6->isEnabled());

    // All three are duplicates: delete the first, rename the second.
    seams.expectMessage(QStringLiteral("导入的项目“成果1”有重复,是否删除？"), platform::Yes);
    seams.expectMessage(QStringLiteral("导入的项目“成果2”有重复,是否删除？"), [&](const platform::MessageCall &) {
        EXPECT_EQ(w.Label6->text(), QStringLiteral("记录条数:2条；")); // the first one is gone already
        return platform::No;
    });
    w.Button4->click();
    EXPECT_TRUE(w.Panel1->isVisibleTo(&w));
    EXPECT_FALSE(w.Button6->isEnabled());
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("成果2"));
    w.Edit2->setText(QStringLiteral("成果2（新）"));
    w.Button2->click();
    EXPECT_FALSE(w.Panel1->isVisibleTo(&w));
    seams.expectMessage(QStringLiteral("导入的项目“成果3”有重复,是否删除？"), [&](const platform::MessageCall &c) {
        EXPECT_EQ(c.caption, QStringLiteral("请注意！"));
        EXPECT_EQ(c.buttons, platform::Yes | platform::No);
        return platform::Yes;
    });
    seams.expectMessage(QStringLiteral("排重已经完成！"), [&](const platform::MessageCall &c) {
        EXPECT_EQ(c.caption, QStringLiteral("状态！"));
        EXPECT_EQ(w.Label6->text(), QStringLiteral("记录条数:1条；"));
        return platform::Ok;
    });
    w.Button4->click();
    ASSERT_TRUE(w.Button6->isEnabled());

    // The window keeps answering while the records go in.
    // Nothing else can start meanwhile, and Escape does not leave.
    int ticks = 0;
    bool idleControl = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *c :
             {static_cast<QWidget *>(w.Button1), static_cast<QWidget *>(w.Button5), static_cast<QWidget *>(w.Label7)})
            idleControl = idleControl || c->isEnabled();
        w.reject();
    });
    timer.start(0);
    seams.expectMessage(QStringLiteral("入库完毕!"), platform::Ok);
    w.Button6->click();
    timer.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(idleControl);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Label7->isEnabled());
    EXPECT_EQ(w.Label6->text(), QStringLiteral("导入完毕。"));
    EXPECT_EQ(count(QStringLiteral("kjcg")), 4);
    EXPECT_EQ(count(QStringLiteral("cgwcr")), 4);
    w.Button5->click();
    seams.verifyAllUsed();
}

// Escape leaves through "退出" with its question, but not while records
// are exported or a name is being corrected.
TEST_F(ExchangeWindows, EscapeLeavesThroughTheExitButtonOnly)
{
    {
        TFormout w;
        w.setArchiver(&fake);
        w.show();
        w.RadioButton5->click();
        w.Edit1->setText(out);
        int ticks = 0;
        bool idleControl = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            for (QWidget *c : {static_cast<QWidget *>(w.Button1), static_cast<QWidget *>(w.btnFolder),
                               static_cast<QWidget *>(w.RadioButton7), static_cast<QWidget *>(w.DBGrid1)})
                idleControl = idleControl || c->isEnabled();
            w.reject();
        });
        timer.start(0);
        seams.expectMessage(QStringLiteral("你已打包成功!文件在"), platform::Ok);
        w.Button2->click();
        timer.stop();
        EXPECT_GT(ticks, 0);
        EXPECT_FALSE(idleControl);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.Button1->isEnabled());
        EXPECT_TRUE(w.RadioButton7->isEnabled());
        w.reject();
        EXPECT_FALSE(w.isVisible());
    }

    TFormin w;
    loadPackage(w);
    seams.expectMessage(QStringLiteral("导入的项目“成果1”有重复,是否删除？"), platform::No);
    w.Button4->click();
    ASSERT_TRUE(w.Panel1->isVisibleTo(&w));
    w.reject();
    EXPECT_TRUE(w.isVisible());
    // A name the table cannot store is refused; the window goes on, and
    // the check asks about the record again.
    w.Edit2->setText(QStringLiteral("成果1\U0001F600"));
    seams.expectMessage(QStringLiteral("成果名称中有GBK不能表示的字符"), platform::Ok);
    w.Button2->click();
    EXPECT_FALSE(w.Panel1->isVisibleTo(&w));
    EXPECT_TRUE(w.Button4->isEnabled());
    seams.expectMessage(QStringLiteral("导入的项目“成果1”有重复,是否删除？"), platform::No);
    w.Button4->click();
    // The new name takes as many GBK bytes as its field holds (140: seventy
    // Chinese characters), as the pages' edits do.
    QGuiApplication::clipboard()->setText(QString(80, QChar(0x540D))); // 名 ×80
    w.Edit2->selectAll();
    w.Edit2->paste();
    EXPECT_EQ(w.Edit2->text(), QString(70, QChar(0x540D)));
    w.Button2->click(); // stored without a word
    EXPECT_EQ(DM->T_temp_in.fieldByName(QStringLiteral("ITEM_3")).asString(), QString(70, QChar(0x540D)));
    seams.expectMessage(QStringLiteral("导入的项目“成果2”有重复,是否删除？"), platform::Yes);
    seams.expectMessage(QStringLiteral("导入的项目“成果3”有重复,是否删除？"), platform::Yes);
    seams.expectMessage(QStringLiteral("排重已经完成！"), platform::Ok);
    w.Button4->click();
    ASSERT_TRUE(w.Button6->isEnabled());
    seams.expectMessage(QStringLiteral("是否保存导入数据？"), platform::Yes);
    seams.expectMessage(QStringLiteral("入库完毕!"), platform::Ok);
    w.reject();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("kjcg")), 4);
    seams.verifyAllUsed();
}

TEST_F(ExchangeWindows, CodeManagePackageButtonsCancelAndUpdate)
{
    TFcodeManage w;
    w.setArchiver(&fake);
    const QString pkg = out + QStringLiteral("/LSBWB.ARJ");
    testsupport::FakeArchiver::write(pkg, {{QStringLiteral("LSBW.TXT"), QByteArray("901\tX\r\n")}});
    w.Edit5->setText(QStringLiteral("old"));
    seams.answerFileDialog(QString());
    w.Button10->click();
    EXPECT_TRUE(w.Edit5->text().isEmpty());
    EXPECT_TRUE(DM->tblLsbw.isActive());
    seams.answerFileDialog(pkg);
    seams.expectMessage(QStringLiteral("导入更新成功！"), platform::Ok);
    w.Button10->click();
    EXPECT_TRUE(DM->tblLsbw.isActive()); // reopened on the new file
    DM->tblLsbw.first();
    EXPECT_EQ(DM->tblLsbw.recordCount(), 1);
    EXPECT_EQ(DM->tblLsbw.fieldByName(QStringLiteral("Bwdm")).asString(), QStringLiteral("901"));
    seams.verifyAllUsed();
}

// A disk that runs full while "保存" writes (here the record table may grow
// by one row only) stops the save at the first failure with one message;
// the window stays usable and can be left, and "保存" asked on leaving takes
// the records left staged once there is room again.
TEST_F(ExchangeWindows, AFullDiskStopsTheSaveWithOneMessageAndTheWindowCanBeLeft)
{
    const data::TableSchema &kjcg = data::schemaFor(QStringLiteral("kjcg"));
    QByteArray lines;
    for (int i = 1; i <= 5; ++i) {
        QList<QByteArray> row(kjcg.fields.size());
        row[kjcg.indexOf(u"ITEM_4")] = "200600000" + QByteArray::number(i);
        row[kjcg.indexOf(u"ITEM_DQDM")] = "110";
        row[kjcg.indexOf(u"ITEM_3")] = db::gbk::encodeLossy(QStringLiteral("新成果%1").arg(i));
        row[kjcg.indexOf(u"ITEM_CGLB")] = "1";
        lines += testsupport::peer::mainLine(row);
    }
    testsupport::FakeArchiver::write(out + QStringLiteral("/cgsbqy.arj"), {{QStringLiteral("KJCG.TXT"), lines},
                                                                           {QStringLiteral("CGWCDW.TXT"), {}},
                                                                           {QStringLiteral("CGWCR.TXT"), {}},
                                                                           {QStringLiteral("JDWYHMD.TXT"), {}},
                                                                           {QStringLiteral("ZLQK.TXT"), {}}});
    TFormin w;
    loadPackage(w);
    seams.expectMessage(QStringLiteral("排重已经完成！"), platform::Ok);
    w.Button4->click();
    ASSERT_TRUE(w.Button6->isEnabled());

    const QString mainFile = db::resolveTablePath(data, QStringLiteral("kjcg"));
    QFile f(mainFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(12);
    f.close();
    const qint64 recordLength = quint8(head[10]) | (quint8(head[11]) << 8);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(QFileInfo(mainFile).size() + recordLength); // room for one more record
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    seams.expectMessage(QStringLiteral("保存中止："), [](const platform::MessageCall &c) {
        EXPECT_TRUE(c.text.contains(QStringLiteral("已保存1条成果，其余4条仍在暂存表中"))) << c.text.toStdString();
        return platform::Ok;
    });
    w.Button6->click();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    seams.verifyAllUsed(); // one message, not one a record

    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Button5->isEnabled());
    EXPECT_TRUE(w.Button6->isEnabled());
    EXPECT_FALSE(w.Panelstat->isVisibleTo(&w));
    EXPECT_EQ(w.Label6->text(), QStringLiteral("记录条数:4条；"));
    EXPECT_EQ(count(QStringLiteral("kjcg")), 4);
    // Escape leaves through "退出", which offers to save what is staged.
    seams.expectMessage(QStringLiteral("是否保存导入数据？"), platform::Yes);
    seams.expectMessage(QStringLiteral("入库完毕!"), platform::Ok);
    w.reject();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("kjcg")), 8);
    EXPECT_EQ(count(QStringLiteral("kjcgtemp")), 0);
    seams.verifyAllUsed();
}

namespace {

// An `arj` that hangs, as a wrapper script would: it starts the program
// that works (here one that sleeps), notes both process ids and waits.
QString hangingArj(const QString &folder)
{
    QString path = folder + QStringLiteral("/hangingarj");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nsleep 60 &\necho $$ $! > '%1/arj.pid'\nwait\n").arg(folder).toUtf8());
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// True while the wrapper or the program it started runs (one that has ended
// but not been collected yet counts as ended).  A killed program ends when
// it is next scheduled, which on a busy machine takes a moment: it is given
// two seconds.
bool arjStillRuns(const QString &folder)
{
    QFile f(folder + QStringLiteral("/arj.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> ids = f.readAll().trimmed().split(' ');
    const auto anyRuns = [&ids] {
        for (const QByteArray &id : ids) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(id)));
            if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
                return true;
        }
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (anyRuns()) {
        if (waited.elapsed() > 2000)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Every file of the data folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &i : QDir(folder).entryInfoList(QDir::Files)) {
        QFile f(i.absoluteFilePath());
        f.open(QIODevice::ReadOnly);
        files.insert(i.fileName(), f.readAll());
    }
    return files;
}

} // namespace

// A hanging archiver holds none of the windows: Escape or the exit button
// stops it, with whatever it started, the window leaves, and the data
// folder is as it was.
TEST_F(ExchangeWindows, AHangingArchiverIsStoppedByEscapeOrTheExitButton)
{
    exchange::ArjArchiver arj(hangingArj(tmp.path()), 120000);
    const auto writeArj = [](const QString &path, const QList<testsupport::ArjEntry> &entries) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testsupport::buildArj(entries));
    };
    // Starts the work, stops it 300 ms in, and finds the window gone at
    // once, the archiver with it, and the data folder as it was.
    const auto stopWhileWaiting = [&](auto &w, const std::function<void()> &stop, const std::function<void()> &start) {
        w.setArchiver(&arj);
        const auto before = snapshot(data);
        QTimer::singleShot(300, stop);
        QElapsedTimer clock;
        clock.start();
        start();
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(arjStillRuns(tmp.path()));
        EXPECT_EQ(snapshot(data), before); // no staged row, no export mark, no table
    };

    { // Import: Escape while the package is unpacked.
        TFormin w;
        w.show();
        writeArj(out + QStringLiteral("/CGSBQY.ARJ"), {{"KJCG.TXT", "k\r\n"}});
        seams.answerFileDialog(out + QStringLiteral("/CGSBQY.ARJ"));
        stopWhileWaiting(
            w, [&] { w.reject(); }, [&] { w.Button1->click(); });
    }
    { // Export: the exit button while the records are packed.
        TFormout w;
        w.show();
        w.RadioButton5->click();
        const QString folder = tmp.filePath(QStringLiteral("export"));
        w.Edit1->setText(folder);
        stopWhileWaiting(
            w,
            [&] {
                EXPECT_TRUE(w.Button1->isEnabled());
                w.Button1->click();
            },
            [&] { w.Button2->click(); });
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
    { // Code tables: Escape while an update package is unpacked.
        TFcodeManage w;
        w.show();
        writeArj(out + QStringLiteral("/LSBWB.ARJ"), {{"LSBW.TXT", "901\tX\r\n"}});
        seams.answerFileDialog(out + QStringLiteral("/LSBWB.ARJ"));
        stopWhileWaiting(
            w, [&] { w.reject(); }, [&] { w.Button10->click(); });
        EXPECT_TRUE(DM->tblLsbw.isActive());
    }
    seams.verifyAllUsed();
}

// An older package written "CGSBQY.ARJ" is overwritten under its own name,
// and the message names the file that was written.
TEST_F(ExchangeWindows, ExportNamesThePackageItOverwrote)
{
    QFile old(out + QStringLiteral("/CGSBQY.ARJ"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    TFormout w;
    w.setArchiver(&fake);
    w.show();
    w.RadioButton5->click();
    w.Edit1->setText(out);
    seams.expectMessage(QStringLiteral("该路径存在上报文件！"), platform::Yes);
    seams.expectMessage(QStringLiteral("你已打包成功!文件在"), [this](const platform::MessageCall &c) {
        EXPECT_EQ(c.text, QStringLiteral("你已打包成功!文件在") + out + QStringLiteral("/CGSBQY.ARJ"));
        return platform::Ok;
    });
    w.Button2->click();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("CGSBQY.ARJ")});
    EXPECT_EQ(fake.list(out + QStringLiteral("/CGSBQY.ARJ")).size(), 7);
    w.Button1->click();
    seams.verifyAllUsed();
}

// "修改成果年份": a year that cannot be is refused before the question, and
// the dialog stays to mend it; a good year is asked about, then moved.
TEST_F(ExchangeWindows, RedatingChecksTheYearBeforeItAsks)
{
    {
        TFormout w;
        w.setArchiver(&fake);
        w.show();
        w.RadioButton5->click();
        w.Edit1->setText(out);
        seams.expectMessage(QStringLiteral("你已打包成功!文件在"), platform::Ok);
        w.Button2->click();
        w.Button1->click();
    }
    TFormin w;
    loadPackage(w);
    ASSERT_TRUE(w.btnformat->isEnabled());
    bool stayed = false;
    seams.onModal(QStringLiteral("formformat"), [&](QDialog *d) {
        auto *dialog = static_cast<Tformformat *>(d);
        EXPECT_EQ(dialog->edt_4->text(), QStringLiteral("2005"));
        dialog->edt_4->setText(QStringLiteral("20x5"));
        seams.expectMessage(QStringLiteral("成果年份应为四位数字的年份！"), platform::Ok);
        dialog->btnsave->click();
        stayed = dialog->isVisible() && dialog->edt_4->text() == QStringLiteral("20x5");
        dialog->edt_4->setText(QStringLiteral("2010"));
        seams.expectMessage(QStringLiteral("确定要更改成果年份吗？"), platform::Yes);
        seams.expectMessage(QStringLiteral("成果年份修改成功！"), platform::Ok);
        dialog->btnsave->click();
        EXPECT_FALSE(dialog->isVisible());
        return dialog->result();
    });
    w.btnformat->click();
    EXPECT_TRUE(stayed);
    db::Table staged;
    staged.setDatabaseName(data);
    staged.setTableName(QStringLiteral("kjcgtemp"));
    staged.open();
    QStringList keys;
    for (staged.first(); !staged.eof(); staged.next())
        keys << staged.fieldByName(QStringLiteral("ITEM_4")).asString();
    EXPECT_TRUE(keys.contains(QStringLiteral("2010000001"))) << keys.join(QLatin1Char(' ')).toStdString();
    w.Button5->click();
    seams.verifyAllUsed();
}
