// orvalis-soak: the real diagnostic worker and controller, headless, against the simulated ECU
// with faults (a noisy line, answer delays, negative answers, a silent ECU, the device pulled
// out and put back), "Старт" and "Стоп" pressed at random moments, for a given time. Prints
// what it counted and exits 1 on a hang or an invalid sample.
//   orvalis-soak [--seconds N] [--seed S] [--verbose] [--json]
#include "RegionalFormat.h"
#include "SoakRun.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetRegional(TRegionalFormat::Russian());
    TSoakOptions options;
    options.Seed = static_cast<uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFFF);
    bool json = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("--seconds") && i + 1 < args.size())
            options.Seconds = args[++i].toInt(&ok);
        else if (a == QLatin1String("--seed") && i + 1 < args.size())
            options.Seed = args[++i].toUInt(&ok);
        else if (a == QLatin1String("--verbose"))
            options.Verbose = true;
        else if (a == QLatin1String("--json"))
            json = true;
        else
            ok = false;
        if (!ok || options.Seconds <= 0) {
            std::fprintf(stderr,
                         "usage: orvalis-soak [--seconds N] [--seed S] [--verbose] [--json]\n");
            return 2;
        }
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    err << "soak: " << options.Seconds << " s, seed " << options.Seed << '\n';
    err.flush();
    const TSoakFigures figures = RunSoak(options, err);
    PrintFigures(figures, out, json);
    return figures.Valid() ? 0 : 1;
}
