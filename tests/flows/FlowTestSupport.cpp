#include "FlowTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

void TFakeWindows::ShowMapChooser() {
    Calls.append(QStringLiteral("ShowMapChooser"));
    if (OnMapChooser) OnMapChooser();
}

void TFakeWindows::SaveSession() {
    Calls.append(QStringLiteral("SaveSession"));
    if (Sessions) Sessions->SaveSession();
}

void TFakeWindows::RecalcGridColors(bool Refresh) {
    Calls.append(QStringLiteral("RecalcGridColors %1").arg(Refresh));
}

void TFakeWindows::PointChanged(int RtNum) {
    Calls.append(QStringLiteral("PointChanged %1").arg(RtNum));
}

void FlowTest::SetUp() {
    ASSERT_TRUE(Home.isValid());
    qputenv("ORVALIS_HOME", Home.path().toUtf8());
    SessionDir = Home.filePath(QStringLiteral("sessions")) + u'/';
    LogDir = Home.filePath(QStringLiteral("logs")) + u'/';
    QDir().mkpath(SessionDir);
    QDir().mkpath(LogDir);
    auto settings = std::make_unique<TObjSettings>(QString(), false);
    settings->Pathes.SessionDir = SessionDir;
    settings->Pathes.LogDir = LogDir;
    State = std::make_unique<TTunerState>(std::move(settings));
    Sessions = std::make_unique<TObjSessions>(*State, SessionView);
    Sessions->Now = [] { return QStringLiteral("14.05.2013 12:30:05"); };
    Sessions->ContinueLastSession();
    Windows.Sessions = Sessions.get();
}

void FlowTest::TearDown() {
    Sessions.reset();
    State.reset();
    qunsetenv("ORVALIS_HOME");
}

void FlowTest::Keep(uint8_t point, uint16_t rpm, uint8_t dros, float air, float koef,
                    uint32_t time) {
    TObjLogItem item;
    item.AdditIsSave = true;
    item.AdditRtNum = point;
    item.CounterTime = time;
    item.ItemRPM = rpm;
    item.ItemDros = dros;
    item.ItemFlowAirCycle = air;
    item.ItemKoef = koef;
    State->GetRtList().GetByNum(point).AddLogItem(item);
    State->AddSessionLogItem(item);
}

uint32_t FlowTest::Hits() const {
    uint32_t n = 0;
    for (const TObjRt& rt : State->GetRtList().Items)
        n += rt.GetHitCount();
    return n;
}

QByteArray FlowTest::SessionFiles() const {
    if (State->GetSessionLog()) State->GetSessionLog()->Flush();
    return ReadBytes(SessionBase() + QStringLiteral(".ini.sess")) + "|" +
           ReadBytes(SessionBase() + QStringLiteral(".log.sess"));
}

TTunerSnapshot TTunerSnapshot::Take(const TTunerState& state, const QByteArray& files) {
    TTunerSnapshot s;
    s.Active = &state.GetActiveCtpProgram();
    s.Imported = state.IsCtpProgramImported();
    s.ProgName = state.GetActiveCtpProgram().ProgName;
    for (const TObjRt& rt : state.GetRtList().Items) {
        s.Hits.push_back(rt.GetHitCount());
        s.FirmwareBcn.push_back(rt.GetBcnProg());
    }
    s.Files = files;
    return s;
}

QString WriteScript(const QString& path, const QByteArray& body) {
    WriteBytes(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return path;
}
