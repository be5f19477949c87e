// Drives the export and import windows over many records under a real
// display and saves pictures of them mid-work, and the longest pause of the
// event loop while they work.
//
//   exchange_shots OUTPUT_FOLDER [RECORDS]

#include "data/dm.h"
#include "data/rows.h"
#include "data/schema.h"
#include "db/gbk.h"
#include "exchange/archiver.h"
#include "exchange/ui/formin.h"
#include "exchange/ui/formout.h"
#include "platform/core/seams.h"
#include "seed_loader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Replaces the platform seams so the windows run with no one at the screen. Each message box is
// printed, then answered Yes if Yes is among its buttons and Ok otherwise. A modal dialog returns
// 0, a file dialog returns whatever `file` holds, a sleep returns at once, and no outside program
// is started.
class AnswerAll : public platform::Seams {
public:
    // This is the path every file dialog hands back. main sets it to the exported package before
    // the import window asks for one.
    QString file;
    int messageBox(QWidget *, const platform::MessageCall &c) override
    {
        std::printf("message: %s\n", qPrintable(c.text));
        return (c.buttons & platform::Yes) ? platform::Yes : platform::Ok;
    }
    int showModal(QDialog *) override { return 0; }
    QString fileDialog(QWidget *, const platform::FileDialogCall &) override { return file; }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void sleepMs(int) override {}
    bool startProgram(const QString &, const QStringList &, const QString &, const platform::ProgramFailed &) override
    {
        return false;
    }
};

// Appends `records` rows to the kjcg table and three cgwcr rows for each of them, all under that
// record's key, then syncs both tables. Text fields go through a lossy GBK encoding first.
void fill(const QString &folder, int records)
{
    using namespace exchange;
    const data::TablePtr kjcg = data::openTableFile(folder, data::file::kjcg);
    const data::TablePtr cgwcr = data::openTableFile(folder, data::file::cgwcr);
    const auto g = [](const QString &s) { return db::gbk::encodeLossy(s); };
    for (int r = 0; r < records; ++r) {
        // The year cycles through 2000..2019 by r % 20, and the last six digits come from 100000 +
        // r. For example, r = 25 gives "2005" + "100025" = "2005100025".
        const QByteArray key = QByteArray::number(2000 + r % 20) + QByteArray::number(100000 + r).right(6);
        data::PreparedRow p = data::prepareRow(*kjcg, {});
        data::setText(*kjcg, p, "ITEM_4", key);
        data::setText(*kjcg, p, "ITEM_DQDM", ".");
        data::setText(*kjcg, p, "ITEM_3", g(QStringLiteral("一种新型材料的研究%1").arg(r)));
        data::setText(*kjcg, p, "ITEM_9", g(QStringLiteral("某某研究院")));
        // The category cycles through 1, 2, 3 across the records.
        data::setText(*kjcg, p, "ITEM_CGLB", QByteArray::number(1 + r % 3));
        kjcg->appendRow(p.record, p.memos);
        for (int k = 1; k <= 3; ++k) {
            data::PreparedRow q = data::prepareRow(*cgwcr, {});
            data::setText(*cgwcr, q, "ITEM_4", key);
            data::setText(*cgwcr, q, "ITEM_DQDM", ".");
            data::setText(*cgwcr, q, "ITEM_180", g(QStringLiteral("张三%1").arg(k)));
            cgwcr->appendRow(q.record, q.memos);
        }
    }
    kjcg->sync();
    cgwcr->sync();
}

// Saves a picture of `w` once its bar passes half way; records the longest
// pause between ticks of the event loop.
struct Watch {
    QWidget *w;
    QProgressBar *bar;
    QString path;
    // Makes sure at most one picture is taken per Watch, however often the bar changes afterwards.
    bool shot = false;
    // Largest gap in milliseconds between two timer ticks. With a 10 ms timer, a much larger gap
    // means the event loop could not run for that long.
    qint64 longest = 0;
    QElapsedTimer since;
    QTimer timer;
    Watch(QWidget *window, QProgressBar *b, QString file) : w(window), bar(b), path(std::move(file))
    {
        QObject::connect(bar, &QProgressBar::valueChanged, [this](int v) {
            // A maximum of 0 is skipped. For example, with a maximum of 20000 the picture is taken
            // at the first value of 10000 or more.
            if (!shot && bar->maximum() > 0 && v * 2 >= bar->maximum()) {
                shot = true;
                w->grab().save(path);
                std::printf("picture: %s at %d of %d\n", qPrintable(path), v, bar->maximum());
            }
        });
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The first tick only starts the clock, so the time from construction to the first
            // tick is not counted.
            if (since.isValid())
                longest = std::max(longest, since.elapsed());
            since.restart();
        });
        // Ticks come only when the event loop gets to run during the clicked work. The gaps
        // between them are the pauses measured.
        timer.start(10);
    }
};

} // namespace

// Takes OUTPUT_FOLDER and an optional RECORDS count. Without a folder it returns 2, and RECORDS
// defaults to 20000.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is not a number, and then fill adds no records.
    const int records = argc > 2 ? atoi(argv[2]) : 20000;
    QDir().mkpath(outDir);
    AnswerAll seams;
    // The seams go in before any window exists and come out only after the last DM is deleted.
    platform::install(&seams);
    QTemporaryDir tmp;
    const QString from = tmp.filePath("from"), to = tmp.filePath("to"), pkg = tmp.filePath("pkg");
    // Both folders start from the same seed. Only `from` gets the generated records, so the import
    // writes into a folder without them.
    seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), from);
    seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), to);
    fill(from, records);
    exchange::ArjArchiver arj;

    // DM is replaced for each phase: the export window works on `from`, the import window on `to`.
    DM = new TDM(from);
    {
        TFormout w;
        w.show();
        w.RadioButton5->click();
        w.Edit1->setText(pkg);
        // Watch is built before the click, so its timer and progress hook cover the whole export.
        // The elapsed time is read right after the click returns.
        Watch watch(&w, w.Gauge1, outDir + "/export-midway.png");
        QElapsedTimer t;
        t.start();
        w.Button2->click();
        std::printf("export of %d records: %lld ms, longest pause of the event loop %lld ms\n", records, t.elapsed(),
                    watch.longest);
    }
    delete DM;

    DM = new TDM(to);
    {
        TFormin w;
        w.show();
        // Set before Button1 is clicked, so the file dialog it opens answers with the package the
        // export wrote into `pkg`.
        seams.file = pkg + "/cgsbqy.arj";
        w.Button1->click();
        QElapsedTimer t;
        t.start();
        {
            // This inner scope destroys the loading Watch before the saving Watch exists. Each
            // phase therefore gets its own picture and its own longest pause.
            Watch watch(&w, w.Gauge1, outDir + "/import-loading.png");
            w.Button3->click();
            std::printf("loading: %lld ms, longest pause %lld ms\n", t.elapsed(), watch.longest);
        }
        w.Button4->click();
        // Restarted after Button4, so the saving time covers only Button6's work.
        t.restart();
        Watch watch(&w, w.Gauge1, outDir + "/import-saving.png");
        w.Button6->click();
        std::printf("saving: %lld ms, longest pause %lld ms\n", t.elapsed(), watch.longest);
    }
    delete DM;
    platform::install(nullptr);
    return 0;
}
