// A tuner that saves its session, or appends to its session log, again and again until it is
// killed; the crash tests start it and kill it at random moments.
//   session_crash_helper save BASE INITIAL STEP [SAVES]   whole-session saves (SAVES 0: for ever)
//   session_crash_helper append LOG STEP                  flushes of the live session log
// Before each save or flush it prints "start N", after it "done N" (or "failed N"); N is the
// number of samples the session (save) or this run's appends (append) then hold.
#include "UObjSessions.h"
#include "USilentSessionView.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
TObjLogItem Sample(uint32_t n) {
    TObjLogItem item;
    item.AdditIsSave = true;
    item.AdditRtNum = static_cast<uint8_t>(n % 256);
    item.ItemDros = static_cast<uint8_t>(n % 100);
    item.ItemRPM = static_cast<uint16_t>(600 + n % 6000);
    item.ItemYOZ = static_cast<float>(n % 40) / 2;
    item.ItemKoef = 1.0f + static_cast<float>(n % 7) / 100;
    item.ItemTimeInject = static_cast<float>(n % 1000) / 125;
    item.ItemFlowAirCycle = 50.0f + static_cast<float>(n % 3000) / 10;
    return item;
}

void Say(const char* what, uint64_t n) {
    std::printf("%s %llu\n", what, static_cast<unsigned long long>(n));
    std::fflush(stdout);
}

int Save(const QString& base, uint32_t initial, uint32_t step, uint32_t saves) {
    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    state.GetSettings().Session.LastName = base;
    state.SetSessionLog(std::make_unique<TObjFileLog>(base + QStringLiteral(".log.sess"), true));
    TSilentSessionView view;
    TObjSessions sessions(state, view);
    uint32_t held = 0;
    for (uint32_t round = 0; saves == 0 || round < saves; ++round) {
        const uint32_t add = held == 0 ? initial : step;
        for (uint32_t i = 0; i < add; ++i) {
            const TObjLogItem item = Sample(held + i);
            state.GetRtList().GetByNum(item.AdditRtNum).AddLogItem(item);
            state.AddSessionLogItem(item);
        }
        held += add;
        Say("start", held);
        Say(sessions.SaveSession() ? "done" : "failed", held);
    }
    return 0;
}

int Append(const QString& log, uint32_t step) {
    TObjFileLog writer(log, true);
    uint64_t written = 0;
    for (uint32_t n = 0;; n += step) {
        for (uint32_t i = 0; i < step; ++i)
            writer.Add(Sample(n + i), false);
        Say("start", written + step);
        const bool ok = writer.Flush();
        if (ok) written += step;
        Say(ok ? "done" : "failed", written);
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 4 && args[0] == QLatin1String("save"))
        return Save(args[1], args[2].toUInt(), args[3].toUInt(),
                    args.size() > 4 ? args[4].toUInt() : 0);
    if (args.size() == 3 && args[0] == QLatin1String("append"))
        return Append(args[1], args[2].toUInt());
    std::fprintf(stderr, "usage: session_crash_helper save BASE INITIAL STEP [SAVES] | "
                         "append LOG STEP\n");
    return 2;
}
