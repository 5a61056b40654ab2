// Timed tool: from starting the real tuner to its shown window, with a session of a million
// kept samples to continue, and the resident memory at that point. Cold processes; the
// median of five runs is printed.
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("sessions"));
    qputenv("ORVALIS_HOME", QFile::encodeName(home.path()));
    {
        auto settings = std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true);
        settings->Session.LastName = home.filePath(QStringLiteral("sessions/drive"));
        settings->Session.AutoOpen = true;
        TTunerState tuner(std::move(settings));
        std::mt19937 rng(5);
        for (int k = 0; k < samples; ++k) {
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
            return 1;
        }
    }
    std::vector<double> ms;
    QString rss;
    for (int run = 0; run < 5; ++run) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(ORVALIS_TUNER), {QStringLiteral("--exit-when-shown")});
        QByteArray out;
        while (!out.contains("shown") && p.waitForReadyRead(60000))
            out += p.readAllStandardOutput();
        ms.push_back(static_cast<double>(t.elapsed()));
        p.waitForFinished(120000);
        out += p.readAllStandardOutput();
        const qsizetype at = out.indexOf("rss=");
        rss = QString::fromLatin1(out.mid(at + 4).trimmed());
        if (at < 0) {
            std::fprintf(stderr, "the tuner did not report: %s\n", out.constData());
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("samples %d: start to shown window median %.0f ms (min %.0f, max %.0f), "
                "resident memory %s\n",
                samples, ms[2], ms.front(), ms.back(), qPrintable(rss));
    return 0;
}
