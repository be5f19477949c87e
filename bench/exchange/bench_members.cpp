// A package with many members, chosen in the import window, beside `arj l`
// listing the same package.
//
//   bench_members [--members 20000] [--repeats 5]
//
// The package holds the seven exchange files of one record and N empty
// extra members, stored as the archiver stores empty files.  Each repeat
// times `arj l` over it, then the import window's "请选择导入文件" with the
// file dialog answered with the package, up to the message that refuses it
// or, when it is taken, through "导入" loading it.  Prints the medians, their ratio and the load average before and
// after. Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "arjbuild.h"
#include "data/dm.h"
#include "exchange/archiver.h"
#include "exchange/ui/formin.h"
#include "platform/core/seams.h"
#include "seed_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

// Answers the file dialog with the package and every message box with OK,
// keeping the last text.
class Answers : public platform::Seams {
public:
    Answers(platform::Seams &real, QString package) : m_real(real), m_package(std::move(package)) {}
    QString last;
    int boxes = 0;
    int messageBox(QWidget *, const platform::MessageCall &c) override
    {
        ++boxes;
        last = c.text;
        return (c.buttons & platform::Yes) ? platform::Yes : platform::Ok;
    }
    int showModal(QDialog *) override { return 0; }
    QString fileDialog(QWidget *, const platform::FileDialogCall &) override { return m_package; }
    QDateTime now() override { return m_real.now(); }
    void sleepMs(int ms) override { m_real.sleepMs(ms); }
    bool startProgram(const QString &, const QStringList &, const QString &, const platform::ProgramFailed &) override
    {
        return false;
    }

private:
    platform::Seams &m_real;
    QString m_package;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int extra = 20000, repeats = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--members"))
            extra = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--repeats"))
            repeats = args[i + 1].toInt();
    }
    if (!exchange::ArjArchiver::available()) {
        std::fprintf(stderr, "arj is not installed\n");
        return 1;
    }
    QTemporaryDir work;
    const QString data = work.filePath(QStringLiteral("data"));
    seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
    const QString package = work.filePath(QStringLiteral("cgsbqy.arj"));
    {
        QList<testsupport::ArjEntry> entries;
        for (const char *name :
             {"KJCG.TXT", "CGWCDW.TXT", "CGWCR.TXT", "JDWYHMD.TXT", "ZLQK.TXT", "UNIT.TXT", "EXPERT.TXT"})
            entries.append(testsupport::ArjEntry{name, {}});
        for (int i = 0; i < extra; ++i)
            entries.append(testsupport::ArjEntry{"X" + QByteArray::number(i).rightJustified(5, '0') + ".TXT", {}});
        QFile f(package);
        if (!f.open(QIODevice::WriteOnly) || f.write(testsupport::buildArj(entries)) < 0)
            return 1;
    }
    DM = new TDM(data);
    Answers answers(platform::seams(), package);
    platform::install(&answers);

    const QString before = loadAverage();
    QList<double> listMs, chooseMs;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("arj"), {QStringLiteral("l"), package});
        p.waitForFinished(-1);
        listMs << t.nsecsElapsed() / 1e6;

        TFormin w;
        w.show();
        answers.boxes = 0;
        t.restart();
        w.Button1->click();
        if (w.Button3->isEnabled())
            w.Button3->click();
        chooseMs << t.nsecsElapsed() / 1e6;
        w.Button5->click();
    }
    const QString after = loadAverage();
    platform::install(nullptr);
    delete DM;

    std::printf("package: 7 members and %d empty extra ones, %lld bytes\n", extra,
                static_cast<long long>(QFile(package).size()));
    std::printf("last message: %s (%d boxes)\n", qPrintable(answers.last), answers.boxes);
    std::printf("| step | median ms |\n|---|---:|\n");
    std::printf("| `arj l` lists the package | %.0f |\n", median(listMs));
    std::printf("| the import window chooses it (and loads it when taken) | %.0f |\n", median(chooseMs));
    std::printf("| ratio | %.2f |\n", median(chooseMs) / median(listMs));
    std::printf("load average before / after: %s / %s\n", qPrintable(before), qPrintable(after));
    return 0;
}
