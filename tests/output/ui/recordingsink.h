/*
 * A print sink for tests that records jobs instead of printing. Constructing it installs it as the
 * program's sink, and destroying it installs none, so it serves for the scope of one test. choose
 * counts its calls and answers with accept. print answers with a reason when failing is set;
 * otherwise it stores a Job whose pageTexts hold, for each page, the texts of the elements named
 * QRPage… or QRSysData1 joined by '|'. reports() gives each job as its name with its page range.
 */
#pragma once

#include "output/ui/printsink.h"

#include <QString>
#include <QStringList>
#include <vector>

// Stands in for the printer: records every job with the texts of its pages.
struct RecordingSink : output::PrintSink {
    struct Job {
        QString report;
        int from = 0, to = 0;
        output::PrintSink::Printer printer = output::PrintSink::Printer::Default;
        QStringList pageTexts; // per printed page: the texts of its page-number elements
    };
    std::vector<Job> jobs;
    int chooses = 0;
    bool accept = true;
    bool failing = false; // the printer refuses every job
    QString printer = QStringLiteral("测试打印机");

    RecordingSink() { output::installPrintSink(this); }
    ~RecordingSink() override { output::installPrintSink(nullptr); }

    bool choose(QWidget *) override
    {
        ++chooses;
        return accept;
    }
    output::PrintResult print(const report::Document &doc, int from, int to, Printer which) override
    {
        output::PrintResult r;
        r.printer = printer;
        if (failing) {
            r.reason = QStringLiteral("打印机不接受新的打印任务");
            return r;
        }
        Job j{doc.name, from, to, which, {}};
        // Pages count from 1 and to is inclusive: from 2, to 3 reads pages[1] and pages[2] and
        // reports 2 pages.
        for (int p = from; p <= to; ++p) {
            QStringList texts;
            for (const report::PlacedElement &e : doc.pages[size_t(p - 1)].elements)
                if (e.name.startsWith(QLatin1String("QRPage"), Qt::CaseInsensitive)
                    || e.name == QLatin1String("QRSysData1"))
                    texts << e.text;
            j.pageTexts << texts.join(QLatin1Char('|'));
        }
        jobs.push_back(j);
        r.ok = true;
        r.pages = to - from + 1;
        r.job = int(jobs.size());
        return r;
    }
    QStringList reports() const
    {
        QStringList out;
        for (const Job &j : jobs)
            out << j.report + QStringLiteral("[%1-%2]").arg(j.from).arg(j.to);
        return out;
    }
};
