/*
 * Tests the platform layer. It checks the single-instance lock across real processes started from
 * INSTANCE_PROBE, the removal of temporary folders left by ended runs, and JPEG decoding and
 * encoding, damaged input included. It also covers a fake clock driving platform::Timer and
 * sleepMs, the test seams that answer message boxes, modal windows, file dialogs and program
 * starts, and the dispatcher that turns exceptions thrown by handlers into error boxes.
 * SingleInstanceTest points XDG_RUNTIME_DIR at a fresh folder for each test, and tests that change
 * TMPDIR or HOME put them back themselves. A TestSeams object diverts platform calls only while it
 * lives and uses up its expectations in order.
 */
#include "base/error.h"
#include "db/error.h"
#include "platform/core/instance.h"
#include "platform/core/jpeg.h"
#include "platform/core/seams.h"
#include "platform/core/tempfolders.h"
#include "platform/widgets/dispatch.h"
#include "support/fakeclock.h"
#include "support/testseams.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::FakeClock;
using testsupport::TestSeams;

namespace {

// ---------------------------------------------------------------------------
// Single instance: each test gets its own runtime folder, inherited by the
// probe processes it starts.

class SingleInstanceTest : public ::testing::Test {
protected:
    // Probes inherit this process's environment, so every lock a test or its probes take lands in
    // m_dir, apart from other tests and from a real session.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override
    {
        // Held probes are killed before XDG_RUNTIME_DIR is restored and m_dir is removed, so no
        // probe outlives the folder it locks in; each wait is capped at five seconds.
        for (QProcess *p : m_held) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        qputenv("XDG_RUNTIME_DIR", m_saved);
    }

    // Runs the probe to its end; returns what it printed.
    static QString probe(const QString &title)
    {
        // Waits up to ten seconds; the trimmed standard output, such as first or second, is what
        // the tests compare.
        QProcess p;
        p.start(QStringLiteral(INSTANCE_PROBE), {title});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Starts a probe that keeps running; returns its first line.
    QString hold(const QString &title, const char *mode, QProcess **process)
    {
        // The process joins m_held before it starts, so TearDown kills it even when an assertion
        // ends the test early.
        auto *p = new QProcess;
        m_held.push_back(p);
        p->start(QStringLiteral(INSTANCE_PROBE), {title, QString::fromLatin1(mode)});
        // Waits until a whole line is buffered or ten seconds pass with no output; in the second
        // case readLine gives an empty string and the caller's comparison fails.
        while (!p->canReadLine() && p->waitForReadyRead(10000)) {}
        *process = p;
        return QString::fromUtf8(p->readLine()).trimmed();
    }

    static void killAndWait(QProcess *p)
    {
        p->kill(); // SIGKILL: no chance to clean up, as in a crash
        ASSERT_TRUE(p->waitForFinished(10000));
        // CrashExit confirms that the process ended by the signal and did not finish on its own.
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    }

    QTemporaryDir m_dir;
    QByteArray m_saved;
    std::vector<QProcess *> m_held;
};

TEST_F(SingleInstanceTest, SecondProcessWithSameTitleIsRefusedUntilFirstIsKilled)
{
    const QString title = QStringLiteral("国家科技成果登记系统");
    QProcess *first = nullptr;
    ASSERT_EQ(hold(title, "hold", &first), QStringLiteral("first"));

    EXPECT_EQ(probe(title), QStringLiteral("second"));
    // Lock names follow the title exactly: one trailing blank already makes a different lock.
    EXPECT_EQ(probe(title + QStringLiteral(" ")), QStringLiteral("first")) << "another title is another program";
    // The lock refuses a guard in this very process too, not only in other processes.
    EXPECT_FALSE(platform::SingleInstance(title).isFirst());

    killAndWait(first);
    EXPECT_EQ(probe(title), QStringLiteral("first")) << "a killed holder must leave no stale lock";
}

TEST_F(SingleInstanceTest, LockIsNotInheritedByStartedPrograms)
{
    const QString title = QStringLiteral("inherit");
    QProcess *holder = nullptr;
    // In spawn mode the first line is "first" followed by the pid of a program the probe started,
    // which keeps running after the probe is killed.
    const QStringList line = hold(title, "spawn", &holder).split(QLatin1Char(' '));
    ASSERT_EQ(line.size(), 2);
    ASSERT_EQ(line[0], QStringLiteral("first"));
    const pid_t sleeper = pid_t(line[1].toInt());

    killAndWait(holder);
    // The started program is still alive at this point, so a probe that gets the lock shows that
    // the child holds no share of it.
    EXPECT_EQ(probe(title), QStringLiteral("first")) << "the started program still holds the lock";
    ::kill(sleeper, SIGKILL);
}

TEST_F(SingleInstanceTest, AGivenFolderHoldsItsOwnLock)
{
    QTemporaryDir a, b;
    // With a folder given, the lock file lies inside that folder, so guards with the same title
    // compete only within one folder.
    platform::SingleInstance first(QStringLiteral("Sorvel-folder-test"), a.path());
    EXPECT_TRUE(first.isFirst());
    EXPECT_TRUE(first.lockPath().startsWith(a.path() + u'/'));
    platform::SingleInstance second(QStringLiteral("Sorvel-folder-test"), a.path());
    EXPECT_FALSE(second.isFirst());
    // Another folder, or the default one, knows nothing of that lock.
    platform::SingleInstance elsewhere(QStringLiteral("Sorvel-folder-test"), b.path());
    EXPECT_TRUE(elsewhere.isFirst());
    platform::SingleInstance usual(QStringLiteral("Sorvel-folder-test"));
    EXPECT_TRUE(usual.isFirst());
}

TEST_F(SingleInstanceTest, ReleasedWhenTheGuardGoesAway)
{
    const QString title = QStringLiteral("in-process");
    {
        platform::SingleInstance a(title);
        EXPECT_TRUE(a.isFirst());
        EXPECT_TRUE(a.lockPath().startsWith(m_dir.path()));
        // The temporary guard is created and destroyed within the statement, so it holds nothing
        // past this check.
        EXPECT_FALSE(platform::SingleInstance(title).isFirst());
    }
    EXPECT_TRUE(platform::SingleInstance(title).isFirst());
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheLockLivesInAPrivateFolderAndAPlantedOneIsPassedBy)
{
    // No usable runtime folder: unset, or open to other users.
    QTemporaryDir tmp, shared, home;
    // TMPDIR and HOME point at empty temporary folders so the fallback folders are created there;
    // the old values are put back at the end.
    const QByteArray savedTmp = qgetenv("TMPDIR"), savedHome = qgetenv("HOME");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("HOME", QFile::encodeName(home.path()));
    ::chmod(QFile::encodeName(shared.path()).constData(), 0777);
    // The first fallback is sorvel-<uid> under TMPDIR; uid 1000 gives <TMPDIR>/sorvel-1000.
    const QString own = tmp.path() + QStringLiteral("/sorvel-%1").arg(uint(::getuid()));
    const QString title = QStringLiteral("private-folder");
    // The lock is taken, by one copy only, in `folder`, private to the user.
    auto expectLockIn = [&](const QString &folder) {
        platform::SingleInstance first(title);
        EXPECT_TRUE(first.problem().isEmpty()) << qPrintable(first.problem());
        EXPECT_TRUE(first.isFirst());
        EXPECT_EQ(QFileInfo(first.lockPath()).absolutePath(), folder);
        struct stat st {};
        // lstat looks at the folder entry itself, so a planted link would show as a link and not
        // as its target; the mode must be exactly 0700.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode_t(0700));
        EXPECT_FALSE(platform::SingleInstance(title).isFirst());
    };
    // An unset XDG_RUNTIME_DIR and one open to every user (mode 0777) must both send the lock to
    // own.
    for (const char *runtime : {"", "shared"}) {
        SCOPED_TRACE(runtime);
        if (*runtime)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        expectLockIn(own);
    }
    qunsetenv("XDG_RUNTIME_DIR");

    // Somebody planted the folder before us: open to all, a link, another
    // user's.  The lock is never taken there; a private folder under the
    // home serves instead, and the program starts.
    struct Plant {
        const char *name;
        std::function<void()> make;
    };
    // The plants run in this order, each reshaping own as the previous one left it. "open" widens
    // the folder to 0777, "link" replaces it with a link to shared, and "other user" deletes that
    // link and makes a fresh 0700 folder, given to uid 65534 only when running as root.
    const Plant plants[] = {
        {"open", [&] { ::chmod(QFile::encodeName(own).constData(), 0777); }},
        {"link",
         [&] {
             QDir(own).removeRecursively();
             ASSERT_TRUE(QFile::link(shared.path(), own));
         }},
        {"other user",
         [&] {
             QFile::remove(own);
             ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
             if (::getuid() == 0) {
                 ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
             }
         }},
    };
    const QString atHome = home.path() + QStringLiteral("/.cache/sorvel");
    for (const Plant &p : plants) {
        SCOPED_TRACE(p.name);
        p.make();
        // As a normal user the folder the last plant made is the user's own and private, so the
        // home fallback is not expected there.
        if (QByteArray(p.name) == "other user" && ::getuid() != 0)
            continue; // only root can give a folder away
        expectLockIn(atHome);
        // The link plant points own at shared, so an empty shared shows that nothing was created
        // through the link.
        EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files), QStringList()) << "nothing is made where a link leads";
    }

    // Planted at home too: refused, with both folders named and what to do.
    QDir(atHome).removeRecursively();
    ASSERT_TRUE(QFile::link(shared.path(), atHome));
    platform::SingleInstance refused(title);
    EXPECT_FALSE(refused.isFirst());
    // The refusal text must name both fallback folders and the variable that would avoid them.
    EXPECT_TRUE(refused.problem().contains(own)) << qPrintable(refused.problem());
    EXPECT_TRUE(refused.problem().contains(atHome)) << qPrintable(refused.problem());
    EXPECT_TRUE(refused.problem().contains(QStringLiteral("XDG_RUNTIME_DIR"))) << qPrintable(refused.problem());
    // Each variable goes back to its saved value or is unset again; XDG_RUNTIME_DIR is left to
    // TearDown.
    for (const auto &[name, saved] : {std::pair{"TMPDIR", savedTmp}, std::pair{"HOME", savedHome}}) {
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
}

// ---------------------------------------------------------------------------
// Temporary folders

TEST_F(SingleInstanceTest, AStartRemovesTheFoldersOfEndedRunsAndOldDocumentsOfThisUserOnly)
{
    QTemporaryDir tmp, elsewhere;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    QProcess *killed = nullptr, *alive = nullptr;
    // In --work mode the probe prints its work folder, which holds a KJCG.TXT; each run's folder
    // sits in its own sorvel-run- folder under TMPDIR.
    const QString killedWork = hold(QStringLiteral("--work"), "", &killed);
    const QString aliveWork = hold(QStringLiteral("--work"), "", &alive);
    ASSERT_TRUE(QFileInfo::exists(killedWork + QStringLiteral("/KJCG.TXT"))) << qPrintable(killedWork);
    ASSERT_TRUE(QFileInfo::exists(aliveWork + QStringLiteral("/KJCG.TXT"))) << qPrintable(aliveWork);
    EXPECT_NE(QFileInfo(killedWork).absolutePath(), QFileInfo(aliveWork).absolutePath()) << "a folder per run";
    EXPECT_TRUE(QFileInfo(killedWork).absolutePath().startsWith(tmp.path() + QStringLiteral("/sorvel-run-")));
    killAndWait(killed);

    // Documents: yesterday's go, today's stay.
    auto document = [&](const QDateTime &when) {
        // Makes a kept folder from the word template with an empty document in it, then sets the
        // folder's access and modification times to when through utimensat. autoRemove is off, so
        // the folder outlives the QTemporaryDir.
        QTemporaryDir d(platform::keptFolderTemplate(QStringLiteral("word")));
        d.setAutoRemove(false);
        QFile f(d.filePath(QStringLiteral("成果登记表.docx")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const struct timespec times[2] = {{time_t(when.toSecsSinceEpoch()), 0}, {time_t(when.toSecsSinceEpoch()), 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(d.path()).constData(), times, 0), 0);
        return d.path();
    };
    const QString oldDocument = document(QDateTime::currentDateTime().addDays(-1));
    const QString newDocument = document(QDateTime::currentDateTime());
    // Look-alikes that are not this user's own folders: a link, another user's.
    ASSERT_TRUE(QFile::link(elsewhere.path(), tmp.path() + QStringLiteral("/sorvel-run-1-linked")));
    // foreign looks like an ended run: a sorvel-run- folder with a .lock that no process holds.
    const QString foreign = tmp.path() + QStringLiteral("/sorvel-run-1-foreign");
    ASSERT_TRUE(QDir().mkpath(foreign));
    {
        QFile unheld(foreign + QStringLiteral("/.lock"));
        ASSERT_TRUE(unheld.open(QIODevice::WriteOnly));
    }
    // Only root can give the folder to uid 65534; for a normal user it stays the user's own.
    const bool root = ::getuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }
    const QString mine = QFileInfo(platform::workFolderTemplate(QStringLiteral("x"))).absolutePath();

    // As root, the killed run's folder and the old document folder go, which makes 2. As a normal
    // user, foreign is this user's with an unheld lock and goes too, which makes 3. The link and
    // the live run are not counted in either case.
    EXPECT_EQ(platform::removeLeftoverTempFolders({QStringLiteral("word")}), root ? 2 : 3);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(killedWork).absolutePath())) << "the killed run's folder is gone";
    EXPECT_TRUE(QFileInfo::exists(aliveWork + QStringLiteral("/KJCG.TXT"))) << "a live run keeps its folder";
    EXPECT_TRUE(QFileInfo::exists(mine)) << "this run keeps its folder";
    EXPECT_FALSE(QFileInfo::exists(oldDocument));
    EXPECT_TRUE(QFileInfo::exists(newDocument));
    // The link stays in place and its target exists, so the removal did not follow it.
    EXPECT_TRUE(QFileInfo(tmp.path() + QStringLiteral("/sorvel-run-1-linked")).isSymLink());
    EXPECT_TRUE(QDir(elsewhere.path()).exists());
    if (root) {
        EXPECT_TRUE(QFileInfo::exists(foreign)) << "another user's folder is left alone";
    }
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}

// ---------------------------------------------------------------------------
// JPEG

QByteArray splashBytes()
{
    // EXPECT rather than ASSERT lets a missing file come back as empty bytes, which the callers'
    // size checks then reject.
    QFile f(QStringLiteral(SORVEL_SOURCE_DIR "/resources/splash.jpg"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(Jpeg, SplashDecodesTo800x600)
{
    const QByteArray bytes = splashBytes();
    EXPECT_LT(bytes.size(), 150 * 1024);
    QString error;
    const QImage image = platform::decodeJpeg(bytes, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_NE(image.pixel(5, 5), image.pixel(400, 300)) << "splash looks blank";
}

TEST(Jpeg, ColourAndGreyRoundTrip)
{
    QImage colour(64, 48, QImage::Format_RGB32);
    colour.fill(QColor(200, 40, 30));
    QByteArray bytes;
    // Quality 90 on a flat fill; the decoded centre must be within 6 of each channel because JPEG
    // is lossy.
    ASSERT_TRUE(platform::encodeJpeg(colour, bytes, 90));
    QImage back = platform::decodeJpeg(bytes);
    ASSERT_EQ(back.size(), colour.size());
    const QColor c = back.pixelColor(32, 24);
    EXPECT_NEAR(c.red(), 200, 6);
    EXPECT_NEAR(c.green(), 40, 6);
    EXPECT_NEAR(c.blue(), 30, 6);

    QImage grey(31, 17, QImage::Format_Grayscale8); // odd sizes on purpose
    grey.fill(QColor(120, 120, 120));
    ASSERT_TRUE(platform::encodeJpeg(grey, bytes, 90));
    back = platform::decodeJpeg(bytes);
    ASSERT_EQ(back.size(), grey.size());
    // A greyscale source also decodes to RGB888, with the three channels equal; (30, 16) is the
    // bottom-right pixel.
    EXPECT_EQ(back.format(), QImage::Format_RGB888);
    const QColor g = back.pixelColor(30, 16);
    EXPECT_EQ(g.red(), g.green());
    EXPECT_EQ(g.green(), g.blue());
    EXPECT_NEAR(g.red(), 120, 4);
}

void expectRefused(const QByteArray &bytes, const char *what)
{
    // A refusal needs both a null image and a non-empty error; either one alone fails.
    QString error;
    const QImage image = platform::decodeJpeg(bytes, &error);
    EXPECT_TRUE(image.isNull()) << what;
    EXPECT_FALSE(error.isEmpty()) << what;
}

TEST(Jpeg, DamagedInputGivesAnErrorNotACrash)
{
    const QByteArray good = splashBytes();
    ASSERT_GT(good.size(), 1000);
    expectRefused(QByteArray(), "empty");
    expectRefused(QByteArray("GIF89a not a jpeg at all"), "not a JPEG");
    // Every prefix tried, up to one missing only its last two bytes, must be refused and not
    // partly decoded.
    for (qsizetype cut : {qsizetype(2), qsizetype(20), qsizetype(200), good.size() / 2, good.size() - 2})
        expectRefused(good.left(cut), "truncated");

    // Zero and oversized dimensions in the frame header.
    const qsizetype sof = good.indexOf(QByteArray("\xFF\xC0", 2));
    // In a baseline frame header the marker is followed by two length bytes, one precision byte,
    // two height bytes and two width bytes. So sof+5..6 is the height and sof+7..8 the width.
    ASSERT_GT(sof, 0);
    QByteArray bad = good;
    bad[sof + 5] = 0;
    bad[sof + 6] = 0;
    expectRefused(bad, "height 0");
    bad = good;
    // 0x4E20 is 20000, a width the decoder must refuse.
    bad[sof + 7] = char(0x4E); // width 20000
    bad[sof + 8] = char(0x20);
    expectRefused(bad, "width 20000");

    // Random damage may or may not be noticed, but the answer is always
    // either a whole picture or an error.
    std::mt19937 random(7);
    // The fixed seed makes the 200 rounds of four overwritten bytes the same on every run. A null
    // image must come with an error, and a decoded one must keep the full 800 by 600.
    for (int round = 0; round < 200; ++round) {
        QByteArray damaged = good;
        for (int i = 0; i < 4; ++i)
            damaged[qsizetype(random() % quint32(damaged.size()))] = char(random());
        QString error;
        const QImage image = platform::decodeJpeg(damaged, &error);
        EXPECT_NE(image.isNull(), error.isEmpty()) << "round " << round;
        if (!image.isNull()) {
            EXPECT_EQ(image.size(), QSize(800, 600));
        }
    }
}

// ---------------------------------------------------------------------------
// Fake clock and timers

class FakeClockTest : public ::testing::Test {
protected:
    void SetUp() override { FakeClock::activate(m_start); }
    void TearDown() override { FakeClock::deactivate(); }
    // The start is two seconds before midnight, so a short sleep carries today() into the next
    // day.
    const QDateTime m_start{QDate(2004, 6, 30), QTime(23, 59, 58)};
};

TEST_F(FakeClockTest, TimerFiresOnTheDueMillisecondOnly)
{
    platform::Timer timer;
    timer.setInterval(5000);
    std::vector<QDateTime> fired;
    QObject::connect(&timer, &platform::Timer::timeout, [&] { fired.push_back(platform::now()); });
    timer.start();

    // 4999 ms is one short of the interval, and the timeout must wait for the full 5000.
    FakeClock::advance(4999);
    EXPECT_TRUE(fired.empty());
    FakeClock::advance(1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], m_start.addMSecs(5000));

    FakeClock::advance(10000); // repeats, seeing the time it fell due
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[2], m_start.addMSecs(15000));

    timer.stop();
    FakeClock::advance(60000);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(FakeClockTest, ChangingTheIntervalRestartsTheCount)
{
    platform::Timer timer;
    int fired = 0;
    QObject::connect(&timer, &platform::Timer::timeout, [&] { ++fired; });
    timer.setInterval(1000);
    timer.start();
    FakeClock::advance(800);
    // Changing the interval at 800 ms starts a new count, so the next timeout is due at 800 + 500
    // = 1300 and not at 1000.
    timer.setInterval(500);
    FakeClock::advance(499);
    EXPECT_EQ(fired, 0);
    FakeClock::advance(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(FakeClockTest, SleepMovesTheClockAndFiresDueTimers)
{
    platform::Timer timer;
    timer.setInterval(1000);
    int fired = 0;
    QObject::connect(&timer, &platform::Timer::timeout, [&] { ++fired; });
    timer.start();

    // sleepMs moves the fake clock 2500 ms and fires the timer at 1000 and 2000; from two seconds
    // before midnight, the clock ends half a second into the next day.
    platform::sleepMs(2500);
    EXPECT_EQ(platform::now(), m_start.addMSecs(2500));
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(platform::today(), QDate(2004, 7, 1)) << "the fake day turns at midnight";
}

TEST_F(FakeClockTest, AHandlerThatSleepsNeverTurnsTheClockBack)
{
    platform::Timer timer;
    timer.setInterval(1000);
    // The handler stops the timer and sleeps, which moves the clock to 1700 ms inside the advance;
    // the advance must not then set it back to its own target of 1000.
    QObject::connect(&timer, &platform::Timer::timeout, [&] {
        timer.stop();
        platform::sleepMs(700);
    });
    timer.start();
    FakeClock::advance(1000);
    EXPECT_EQ(platform::now(), m_start.addMSecs(1700));
}

// ---------------------------------------------------------------------------
// The test seams themselves: a stand-in that let faults through would make
// every window test worthless.

TEST(TestSeams, UnexpectedMessageBoxFailsAndIsDeclined)
{
    // With no message expected, the seams report a nonfatal failure naming the caption, answer No
    // and still record the call.
    TestSeams seams;
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = platform::messageBox(nullptr, QStringLiteral("确实要删除吗?"),
                                                          QStringLiteral("删除确认"), platform::Icon::Question,
                                                          platform::Yes | platform::No),
                            "删除确认");
    EXPECT_EQ(answer, platform::No);
    ASSERT_EQ(seams.calls().size(), 1u);
    EXPECT_EQ(seams.calls()[0].caption, QStringLiteral("删除确认"));
}

TEST(TestSeams, MessagesAreAnsweredInTheOrderExpected)
{
    TestSeams seams;
    // Expectations match part of the text and are used in order; the second one, with an empty
    // text, is met by the next box and passes the call to its lambda.
    seams.expectMessage(QStringLiteral("保存"), platform::Yes);
    seams.expectMessage(QString(), [](const platform::MessageCall &call) {
        EXPECT_EQ(call.icon, platform::Icon::Warning);
        return platform::Ok;
    });
    EXPECT_EQ(platform::messageBox(nullptr, QStringLiteral("是否保存修改?"), QString(), platform::Icon::Question,
                                   platform::Yes | platform::No),
              platform::Yes);
    EXPECT_EQ(platform::messageBox(nullptr, QStringLiteral("已保存"), QString(), platform::Icon::Warning, platform::Ok),
              platform::Ok);

    // A box that lacks the next expected text fails and leaves that expectation unused, which
    // verifyAllUsed then reports.
    seams.expectMessage(QStringLiteral("第一"), platform::Ok);
    EXPECT_NONFATAL_FAILURE(
        platform::messageBox(nullptr, QStringLiteral("第二"), QString(), platform::Icon::None, platform::Ok),
        "expected one containing");
    EXPECT_NONFATAL_FAILURE(seams.verifyAllUsed(), "never shown");
}

// A small window in the shape the program's dialogs take.
struct NameDialog : QDialog {
    // The members are created before the constructor body, with the dialog as parent; the object
    // names set below are how the tests find them.
    QLineEdit *edit = new QLineEdit(this);
    QPushButton *ok = new QPushButton(QStringLiteral("确定"), this);
    NameDialog()
    {
        setObjectName(QStringLiteral("TFname"));
        edit->setObjectName(QStringLiteral("edtName"));
        ok->setObjectName(QStringLiteral("btnOK"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        // An empty name brings up a warning and keeps the dialog open; a non-empty name accepts
        // it.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (edit->text().isEmpty())
                platform::messageBox(this, QStringLiteral("名称不能为空"), QString(), platform::Icon::Warning,
                                     platform::Ok);
            else
                accept();
        });
    }
};

TEST(TestSeams, ModalDriverWorksTheWindow)
{
    TestSeams seams;
    NameDialog dialog;
    // The driver is chosen by the dialog's object name and runs while the window is shown. Its
    // first click meets the 不能为空 box expected below, and the result it returns is what showModal
    // gives back.
    seams.onModal(QStringLiteral("TFname"), [](QDialog *w) {
        EXPECT_TRUE(w->isVisible());
        auto *ok = w->findChild<QPushButton *>(QStringLiteral("btnOK"));
        ok->click(); // empty: the window complains and stays open
        w->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("稀土分离"));
        ok->click();
        return w->result();
    });
    seams.expectMessage(QStringLiteral("不能为空"), platform::Ok);

    EXPECT_EQ(platform::showModal(&dialog), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("稀土分离"));

    int result = -1;
    // The driver was used by the first showModal, so a second showing fails as unexpected and
    // returns Rejected.
    EXPECT_NONFATAL_FAILURE(result = platform::showModal(&dialog), "unexpected modal window: \"TFname\"");
    EXPECT_EQ(result, QDialog::Rejected);
    seams.verifyAllUsed();
}

TEST(TestSeams, FileDialogsProgramsAndInstallation)
{
    // The real seams are kept so the test can check that both nested TestSeams put back what they
    // replaced.
    platform::Seams *real = &platform::seams();
    {
        TestSeams outer;
        {
            TestSeams seams;
            // Only one file-dialog answer is queued, and the open dialog takes it, so the folder
            // dialog fails and returns an empty name in place of the preset x.
            seams.answerFileDialog(QStringLiteral("/tmp/in.txt"));
            EXPECT_EQ(platform::openFileName(nullptr, QStringLiteral("打开"), QStringLiteral("/tmp"),
                                             QStringLiteral("*.txt")),
                      QStringLiteral("/tmp/in.txt"));
            QString folder = QStringLiteral("x");
            EXPECT_NONFATAL_FAILURE(folder = platform::folderName(nullptr, QStringLiteral("选择目录"), QString()),
                                    "选择目录");
            EXPECT_TRUE(folder.isEmpty());
            ASSERT_EQ(seams.fileDialogs().size(), 2u);
            EXPECT_TRUE(seams.fileDialogs()[1].folderOnly);

            // startProgram then reports failure, and the call is recorded with its arguments.
            seams.setStartProgramResult(false);
            EXPECT_FALSE(platform::startProgram(QStringLiteral("soffice"), {QStringLiteral("-n")}, QString()));
            ASSERT_EQ(seams.programs().size(), 1u);
            EXPECT_EQ(seams.programs()[0].args, QStringList{QStringLiteral("-n")});
        }
        EXPECT_NE(&platform::seams(), real) << "the outer stand-in must come back";
    }
    EXPECT_EQ(&platform::seams(), real);
}

// ---------------------------------------------------------------------------
// The dispatcher: a refusal of a window and an engine failure are one kind
// of error, shown in the default error box; a silent abort shows nothing.

TEST(Dispatcher, ShowsEveryErrorKindInTheDefaultBoxAndSilentAbortsNothing)
{
    TestSeams seams;
    // The caption applies to every error box the dispatcher shows; it is cleared at the end so
    // later tests see the default.
    platform::setErrorCaption(QStringLiteral("标题"));
    for (const QString &text : {QStringLiteral("窗口拒绝"), QStringLiteral("表已损坏"), QStringLiteral("other")}) {
        // One expectation per error text, each checking the caption and the Error icon;
        // abortSilently has none, so a box from it would be unexpected.
        seams.expectMessage(text, [text](const platform::MessageCall &c) {
            EXPECT_EQ(c.text, text);
            EXPECT_EQ(c.caption, QStringLiteral("标题"));
            EXPECT_EQ(c.icon, platform::Icon::Error);
            return platform::Ok;
        });
    }
    // runHandler returns false for each thrown kind and for a silent abort, and true when the
    // handler finishes.
    EXPECT_FALSE(platform::runHandler(nullptr, [] { throw base::Error(QStringLiteral("窗口拒绝")); }));
    EXPECT_FALSE(platform::runHandler(nullptr, [] { throw db::EngineError(QStringLiteral("表已损坏")); }));
    EXPECT_FALSE(platform::runHandler(nullptr, [] { throw std::runtime_error("other"); }));
    EXPECT_FALSE(platform::runHandler(nullptr, [] { platform::abortSilently(); }));
    EXPECT_TRUE(platform::runHandler(nullptr, [] {}));
    seams.verifyAllUsed();
    platform::setErrorCaption(QString());
}

// A control connected through handlerSlot or onClicked runs its handler in
// the dispatcher: a member function or a lambda, an error shown, nothing
// escaping into the event loop.
class ClickedWindow : public QWidget {
public:
    int runs = 0;
    void fail() { throw base::Error(QStringLiteral("拒绝储存")); }
};

TEST(Dispatcher, ConnectedHandlersRunThroughIt)
{
    TestSeams seams;
    ClickedWindow w;
    auto *member = new QPushButton(&w);
    auto *lambda = new QPushButton(&w);
    auto *edit = new QLineEdit(&w);
    platform::onClicked(member, &w, &ClickedWindow::fail);
    platform::onClicked(lambda, &w, [&w] { ++w.runs; });
    // handlerSlot wraps the lambda for a signal other than clicked; its silent abort must show no
    // box.
    QObject::connect(edit, &QLineEdit::textChanged, &w, platform::handlerSlot(&w, [&w] {
                         ++w.runs;
                         platform::abortSilently();
                     }));
    seams.expectMessage(QStringLiteral("拒绝储存"), platform::Ok);
    member->click();
    lambda->click();
    edit->setText(QStringLiteral("1"));
    // Two runs: the lambda button and the text change; the member handler throws without touching
    // runs.
    EXPECT_EQ(w.runs, 2);
    seams.verifyAllUsed();
}

// ---------------------------------------------------------------------------
// Every message box is written to standard error as well, so a start from a
// terminal or without a screen says why it stopped.

TEST(MessageBox, EveryMessageAlsoGoesToStandardError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stderr.txt"));
    // Pending output is flushed first so nothing earlier lands in the file; fd 2 is saved with
    // dup, pointed at the file with dup2, and the extra descriptor is closed.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 2);
    ::close(fd);
    {
        TestSeams seams;
        seams.expectMessage(QStringLiteral("数据表 kjcg.DBF 已损坏"), platform::No);
        EXPECT_EQ(platform::messageBox(nullptr, QStringLiteral("数据表 kjcg.DBF 已损坏：最后一条记录不完整"),
                                       QStringLiteral("提示"), platform::Icon::Warning, platform::Yes | platform::No),
                  platform::No);
        seams.verifyAllUsed();
    }
    // Flushed again before restoring, so the message reaches the file and not the restored stderr.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line written is the caption, a colon and a blank, then the whole text, even though the
    // expectation matched only part of it.
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()),
              QStringLiteral("提示: 数据表 kjcg.DBF 已损坏：最后一条记录不完整\n"));
}

} // namespace
