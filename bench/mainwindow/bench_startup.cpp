// Timed tool: from starting the real tuner to its shown window and on to its session read whole,
// with an empty session and with one of a million kept samples (or the count given) in one run,
// the resident memory at both moments, and what a kept sample costs in resident memory (the
// difference of the two sessions' resident memory once whole, over the samples). Cold
// processes; the median of five runs of each is printed.
#include "UObjSessions.h"
#include "USilentSessionView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {
// A program folder whose settings continue a session of Samples kept samples.
bool MakeHome(const QTemporaryDir& Home, int Samples) {
    QDir(Home.path()).mkpath(QStringLiteral("sessions"));
    qputenv("ORVALIS_HOME", QFile::encodeName(Home.path()));
    auto settings = std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true);
    settings->Session.LastName = Home.filePath(QStringLiteral("sessions/drive"));
    settings->Session.AutoOpen = true;
    TTunerState tuner(std::move(settings));
    std::mt19937 rng(5);
    for (int k = 0; k < Samples; ++k) {
        TObjLogItem item;
        item.AdditIsSave = true;
        item.AdditRtNum = static_cast<uint8_t>(rng() % 256);
        item.ItemFlowAirCycle = static_cast<float>(100 + rng() % 400);
        item.ItemKoef = 0.9f + static_cast<float>(rng() % 200) / 1000.0f;
        item.CounterTime = k * 10;
        tuner.GetRtList().GetByNum(item.AdditRtNum).AddLogItem(item);
    }
    tuner.SetSessionLog(std::make_unique<TObjFileLog>(
        tuner.GetSettings().Session.LastName + QStringLiteral(".log.sess"), true));
    tuner.GetSessionLog()->IsNoEmpty = true;
    TSilentSessionView view;
    TObjSessions sessions(tuner, view);
    QString error;
    if (!sessions.SaveSession(&error) || !tuner.GetSettings().ConfigSave()) {
        std::fprintf(stderr, "cannot write the session: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

struct TRun {
    double Shown = 0, Whole = 0; // ms from the start
    double ShownKb = 0, WholeKb = 0;
};

double Kb(const QByteArray& Out, const char* Key) {
    const qsizetype at = Out.indexOf(Key);
    if (at < 0) return -1;
    return Out.mid(at + qsizetype(std::strlen(Key))).split(' ').first().trimmed().toDouble();
}

bool RunTuner(const QTemporaryDir& Home, TRun& Run) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVALIS_HOME"), Home.path());
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(ORVALIS_TUNER), {QStringLiteral("--exit-when-shown")});
    QByteArray out;
    while (!out.contains("whole") && p.waitForReadyRead(60000)) {
        out += p.readAllStandardOutput();
        const auto ms = static_cast<double>(t.elapsed());
        if (Run.Shown == 0 && out.contains("shown")) Run.Shown = ms;
        if (out.contains("whole")) Run.Whole = ms;
    }
    p.waitForFinished(120000);
    out += p.readAllStandardOutput();
    Run.ShownKb = Kb(out, "shown rss=");
    Run.WholeKb = Kb(out, "whole rss=");
    if (Run.ShownKb < 0 || Run.WholeKb < 0) {
        std::fprintf(stderr, "the tuner did not report: %s\n", out.constData());
        return false;
    }
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir empty, full;
    if (!MakeHome(empty, 0) || !MakeHome(full, samples)) return 1;
    TRun median[2];
    for (int h = 0; h < 2; ++h) {
        std::vector<TRun> runs(5);
        for (TRun& r : runs)
            if (!RunTuner(h == 0 ? empty : full, r)) return 1;
        auto of = [&runs](double TRun::*m) {
            std::vector<double> v;
            for (const TRun& r : runs)
                v.push_back(r.*m);
            return Median(v);
        };
        median[h] = {of(&TRun::Shown), of(&TRun::Whole), of(&TRun::ShownKb), of(&TRun::WholeKb)};
        std::printf("samples %d: shown window %.0f ms, %.1f MB resident; session whole %.0f ms, "
                    "%.1f MB resident\n",
                    h == 0 ? 0 : samples, median[h].Shown, median[h].ShownKb / 1024,
                    median[h].Whole, median[h].WholeKb / 1024);
    }
    std::printf("shown window with the session over the empty one: %+.0f ms\n",
                median[1].Shown - median[0].Shown);
    if (samples > 0)
        std::printf("per kept sample, resident: %.1f B\n",
                    (median[1].WholeKb - median[0].WholeKb) * 1024 / samples);
    return 0;
}
