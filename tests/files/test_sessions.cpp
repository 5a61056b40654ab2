#include "IniFile.h"
#include "RegionalFormat.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UFuncOther.h"
#include "UGridGeometry.h"
#include "UObjFileLogImport.h"
#include "UObjSessions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {
class FakeView : public ISessionView {
public:
    std::deque<bool> Answers; // for AskYesNo, in order; No when none is left
    QString DialogResult;
    QStringList Questions, Messages, Calls;
    TFileDialogRequest LastDialog;

    bool AskYesNo(const QString& text) override {
        Questions.append(text);
        if (Answers.empty()) return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void ShowMessage(const QString& text) override { Messages.append(text); }
    QString AskSaveFileName(const TFileDialogRequest& r) override {
        LastDialog = r;
        Calls.append(QStringLiteral("save"));
        return DialogResult;
    }
    QString AskOpenFileName(const TFileDialogRequest& r) override {
        LastDialog = r;
        Calls.append(QStringLiteral("open"));
        return DialogResult;
    }
    QString BrowseForFolder(const QString&, const QString&) override { return QString(); }
    void OpenLink(const QUrl&) override {}
    void ModelChanged() override { Calls.append(QStringLiteral("ModelChanged")); }
    void PointChanged(int) override { Calls.append(QStringLiteral("PointChanged")); }
};

class SessionTest : public ::testing::Test {
protected:
    QTemporaryDir Home;
    QString SessionDir, LogDir;
    FakeView View;
    std::unique_ptr<TTunerState> State;
    std::unique_ptr<TObjSessions> Sessions;

    void SetUp() override {
        qputenv("ORVALIS_HOME", Home.path().toUtf8());
        SessionDir = Home.filePath(QStringLiteral("sessions")) + u'/';
        LogDir = Home.filePath(QStringLiteral("logs")) + u'/';
        QDir().mkpath(SessionDir);
        QDir().mkpath(LogDir);
        Restart();
    }

    // A new run of the tuner on the same folders, carrying the last session name over.
    void Restart(const QString& lastName = QString(), bool autoOpen = true) {
        Sessions.reset();
        State.reset();
        auto settings = std::make_unique<TObjSettings>(QString(), false);
        settings->Pathes.SessionDir = SessionDir;
        settings->Pathes.LogDir = LogDir;
        settings->Session.LastName = lastName;
        settings->Session.AutoOpen = autoOpen;
        State = std::make_unique<TTunerState>(std::move(settings));
        Sessions = std::make_unique<TObjSessions>(*State, View);
        Sessions->Now = [] { return QStringLiteral("14.05.2013 12:30:05"); };
    }

    QString Base(const char* name) const { return SessionDir + QLatin1String(name); }

    // A kept sample, as the live handling gives it: to its point and to the session log.
    void Keep(uint8_t point, float air, float koef) {
        TObjLogItem item;
        item.AdditIsSave = true;
        item.AdditRtNum = point;
        item.ItemFlowAirCycle = air;
        item.ItemKoef = koef;
        State->GetRtList().GetByNum(point).AddLogItem(item);
        State->AddSessionLogItem(item);
    }

    uint32_t Hits() const {
        uint32_t n = 0;
        for (const TObjRt& rt : State->GetRtList().Items)
            n += rt.GetHitCount();
        return n;
    }

    // The built-in model changed by Edit, as a session without firmware name would make it.
    void EditDefaultModel(const std::function<void(TObjCtpProgram&)>& Edit) {
        auto model = std::make_unique<TObjCtpProgram>(State->GetDefaultCtpProgram());
        Edit(*model);
        auto points = std::make_unique<TObjRtList>(State->GetRtList());
        State->UseSessionModel(std::move(model), std::move(points));
    }
};
} // namespace

TEST_F(SessionTest, FirstStartCreatesANewSession) {
    Sessions->ContinueLastSession();
    const QString base = Base("14_05_2013-12_30_05");
    EXPECT_EQ(State->GetSettings().Session.LastName, base);
    EXPECT_EQ(Sessions->GetSessionName(), QStringLiteral("14_05_2013-12_30_05"));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".ini.sess")));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".log.sess")));
    EXPECT_TRUE(View.Questions.isEmpty());
    EXPECT_EQ(View.Calls, QStringList{QStringLiteral("ModelChanged")});

    // The configuration holds the model in use, key by key.
    const TIniFile ini(base + QStringLiteral(".ini.sess"));
    EXPECT_EQ(ini.KeyNames(QStringLiteral("CtpProg")).size(), 2 + 16 + 16 + 256 + 256);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CtpProg"), QStringLiteral("ValueRPM.0"), 0),
              State->GetDefaultCtpProgram().ValueRPM[0]);

    // Exit without a kept sample: both files go.
    Sessions->SaveSession();
    Sessions->CloseSessionLog();
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".ini.sess")));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".log.sess")));
}

TEST_F(SessionTest, LearningComesBackOnTheNextStart) {
    Sessions->ContinueLastSession();
    Keep(17, 99.0f, 1.1f);
    Keep(17, 101.0f, 1.0f);
    Keep(200, 300.0f, 0.9f);
    EditDefaultModel([](TObjCtpProgram& m) {
        m.ValuePCN[3] = 1.25;
        m.ValueBCN[3] = 77;
    });
    QString error;
    ASSERT_TRUE(Sessions->SaveSession(&error)) << error.toStdString();
    Sessions->CloseSessionLog();
    const QString last = State->GetSettings().Session.LastName;

    Restart(last, true);
    Sessions->ContinueLastSession();
    EXPECT_TRUE(View.Questions.isEmpty());
    EXPECT_EQ(State->GetSettings().Session.LastName, last);
    EXPECT_EQ(Hits(), 3u);
    EXPECT_EQ(State->GetRtList().GetByNum(17).GetBcnLog(), 100);
    EXPECT_FLOAT_EQ(State->GetRtList().GetByNum(17).GetKoefLog(), 1.05f);
    EXPECT_EQ(State->GetRtList().GetByNum(200).GetBcnLog(), 300);
    EXPECT_FALSE(State->IsCtpProgramImported());
    EXPECT_DOUBLE_EQ(State->GetDefaultCtpProgram().ValuePCN[3], 1.25);
    EXPECT_EQ(State->GetDefaultCtpProgram().ValueBCN[3], 77);
    // Transposed into the points.
    EXPECT_EQ(State->GetRtList().GetByNum(RtNumOf(3, 0)).GetBcnProg(), 77);
    EXPECT_TRUE(View.Calls.contains(QStringLiteral("ModelChanged")));

    // Samples kept after the load are appended to the same log.
    Keep(18, 50.0f, 1.0f);
    State->GetSessionLog()->Flush();
    const TObjFileLogImport r(last + QStringLiteral(".log.sess"), true);
    EXPECT_EQ(r.GetLogList().ItemCount(), 4);
}

TEST_F(SessionTest, AskedWhenAutoOpenIsOff) {
    Sessions->ContinueLastSession();
    Keep(1, 10.0f, 1.0f);
    Sessions->SaveSession();
    const QString last = State->GetSettings().Session.LastName;
    const QString question = QStringLiteral("Обнаруженна прошлая сессия \"14_05_2013-12_30_05\".\r"
                                            "Открыть и попытаться ее продолжить?");

    Restart(last, false);
    Sessions->Now = [] { return QStringLiteral("15.05.2013 08:00:00"); };
    View.Answers = {true};
    Sessions->ContinueLastSession();
    EXPECT_EQ(View.Questions, QStringList{question});
    EXPECT_EQ(State->GetSettings().Session.LastName, last);
    EXPECT_EQ(Hits(), 1u);

    Restart(last, false);
    Sessions->Now = [] { return QStringLiteral("15.05.2013 08:00:00"); };
    View.Questions.clear();
    View.Answers = {false};
    Sessions->ContinueLastSession();
    EXPECT_EQ(View.Questions, QStringList{question});
    EXPECT_EQ(State->GetSettings().Session.LastName, Base("15_05_2013-08_00_00"));
    EXPECT_EQ(Hits(), 0u);
    EXPECT_TRUE(QFile::exists(last + QStringLiteral(".log.sess"))); // the old one stays
}

TEST_F(SessionTest, HalfASessionStartsANewOneWithoutAsking) {
    const QString last = Base("old");
    ASSERT_TRUE(WriteBytes(last + QStringLiteral(".ini.sess"), "[CtpProg]\r\n"));
    Restart(last, false);
    Sessions->ContinueLastSession();
    EXPECT_TRUE(View.Questions.isEmpty());
    EXPECT_TRUE(View.Messages.isEmpty());
    EXPECT_EQ(State->GetSettings().Session.LastName, Base("14_05_2013-12_30_05"));
}

TEST_F(SessionTest, BrokenLastSessionIsReportedAndReplaced) {
    const QString last = Base("broken");
    ASSERT_TRUE(WriteBytes(last + QStringLiteral(".ini.sess"), "[CtpProg]\r\nProgName=x.bin\r\n"));
    ASSERT_TRUE(WriteBytes(last + QStringLiteral(".log.sess"), "one,two\r\n1,2\r\n"));
    Restart(last, true);
    Sessions->ContinueLastSession();
    const QString proposed = Base("14_05_2013-12_30_05");
    ASSERT_EQ(View.Messages.size(), 1);
    EXPECT_EQ(View.Messages[0],
              QStringLiteral("Не удалось загрузить прошлую сессию.\rОшибка: Ошибка открытия файла "
                             "лога сессии: Не найденны необходимые заголовки: \"Номер режимной "
                             "точки\", \"Обучение\", \"Дросельная заслонка\", \"Угол опережения "
                             "зажигания\", \"Обороты двигателя\", \"Коэфициент коррекции\", "
                             "\"Длительность впрыска\", \"Цикловой расход воздуха\", "
                             "\"Обнаружение детонации\"\rНачата новая сессия \"") +
                  proposed + u'"');
    EXPECT_EQ(State->GetSettings().Session.LastName, proposed);
    EXPECT_FALSE(State->IsCtpProgramImported()); // nothing of the broken session was taken
    EXPECT_TRUE(QFile::exists(last + QStringLiteral(".log.sess")));
}

TEST_F(SessionTest, LoadSessionErrorsChangeNothing) {
    Sessions->ContinueLastSession();
    View.Calls.clear(); // the new session's announcement
    Keep(2, 20.0f, 1.0f);
    TSessionLoad load = Sessions->LoadSession(Base("none"));
    EXPECT_FALSE(load.Loaded);
    EXPECT_EQ(load.Error, QStringLiteral("Не найден файл конфигурации сессии \"*.ini.sess\""));
    ASSERT_TRUE(WriteBytes(Base("half") + QStringLiteral(".ini.sess"), "[CtpProg]\r\n"));
    load = Sessions->LoadSession(Base("half"));
    EXPECT_FALSE(load.Loaded);
    EXPECT_EQ(load.Error, QStringLiteral("Не найден файл лога сессии \"*.log.sess\""));
    ASSERT_TRUE(WriteBytes(Base("half") + QStringLiteral(".log.sess"),
                           LogHeaderLine(TLogLayout::Session, SessionLogColumns()).toUtf8() +
                               "\r\nx,1,0,0,0,1,0,0,0\r\n"));
    load = Sessions->LoadSession(Base("half"));
    EXPECT_FALSE(load.Loaded);
    EXPECT_EQ(load.Error,
              QStringLiteral("Ошибка открытия файла лога сессии: Не удалось распарсить ни "
                             "одну запись из лога"));
    EXPECT_EQ(Hits(), 1u);
    EXPECT_TRUE(View.Calls.filter(QStringLiteral("ModelChanged")).isEmpty());
}

TEST_F(SessionTest, ConfigurationKeysFallBackToTheModelInUse) {
    EditDefaultModel([](TObjCtpProgram& m) {
        m.ValuePCN[0] = 0.75;
        m.ValuePCN[1] = 0.5;
        m.ValueRPM[15] = 7777;
    });
    const QString base = Base("cfg");
    // Either decimal separator, garbage, a missing key, and an empty log (a session without
    // samples) that still loads.
    ASSERT_TRUE(WriteBytes(base + QStringLiteral(".ini.sess"),
                           "[CtpProg]\r\nProgName=fw.bin\r\nValueStepRPM=abc\r\n"
                           "ValuePCN.0.0=1.5\r\nValuePCN.0.1=1,25\r\nValueRPM.0=0x100\r\n"
                           "ValueBCN.0.2=-\r\nValuePCN.0.2=1.2.3\r\nGarbage line\r\n"));
    ASSERT_TRUE(WriteBytes(base + QStringLiteral(".log.sess"), ""));
    const TSessionLoad load = Sessions->LoadSession(base);
    ASSERT_TRUE(load.Loaded) << load.Error.toStdString();
    EXPECT_TRUE(State->IsCtpProgramImported());
    const TObjCtpProgram& p = State->GetActiveCtpProgram();
    EXPECT_EQ(p.ProgName, QStringLiteral("fw.bin"));
    EXPECT_EQ(p.ValueStepRPM, State->GetDefaultCtpProgram().ValueStepRPM);
    EXPECT_DOUBLE_EQ(p.ValuePCN[0], 1.5); // a point on a system with a decimal comma
    EXPECT_DOUBLE_EQ(p.ValuePCN[1], 1.25);
    EXPECT_DOUBLE_EQ(p.ValuePCN[2], State->GetDefaultCtpProgram().ValuePCN[2]);
    EXPECT_EQ(p.ValueRPM[0], 256);
    EXPECT_EQ(p.ValueRPM[15], 7777);
    EXPECT_EQ(p.ValueBCN[2], State->GetDefaultCtpProgram().ValueBCN[2]);

    SetRegional(TRegionalFormat::English());
    ASSERT_TRUE(Sessions->LoadSession(base).Loaded);
    EXPECT_DOUBLE_EQ(State->GetActiveCtpProgram().ValuePCN[0], 1.5);
    EXPECT_DOUBLE_EQ(State->GetActiveCtpProgram().ValuePCN[1], 1.25); // a comma, read as well
    SetRegional(TRegionalFormat::Russian());
}

// A session saved under one decimal separator and loaded under the other keeps its firmware's
// PCN table instead of falling back to the built-in one; the writer keeps the regional form.
TEST_F(SessionTest, FirmwareTablesSurviveAChangeOfDecimalSeparator) {
    struct TCase {
        TRegionalFormat Writer, Reader;
        const char* Written;
    };
    const TCase cases[] = {{TRegionalFormat::English(), TRegionalFormat::Russian(), "1.2890625"},
                           {TRegionalFormat::Russian(), TRegionalFormat::English(), "1,2890625"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Written);
        SetRegional(c.Writer);
        Restart();
        auto imported = std::make_unique<TObjCtpProgram>();
        TObjCtpProgram& fw = *imported;
        fw.ProgName = QStringLiteral("fw.bin");
        for (size_t k = 0; k < fw.ValuePCN.size(); ++k)
            fw.ValuePCN[k] = 0.5 + static_cast<double>(k) / 128;
        fw.ValuePCN[7] = 1.2890625;
        const TObjCtpProgram saved = fw;
        State->UseImportedProgram(std::move(imported));
        const QString base = Base("moved");
        ASSERT_TRUE(Sessions->SaveSessionConfig(base));
        ASSERT_TRUE(WriteBytes(base + QStringLiteral(".log.sess"), ""));
        const TIniFile ini(base + QStringLiteral(".ini.sess"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("CtpProg"), QStringLiteral("ValuePCN.0.7"), {}),
                  QLatin1String(c.Written));

        SetRegional(c.Reader);
        Restart();
        const TSessionLoad load = Sessions->LoadSession(base);
        ASSERT_TRUE(load.Loaded) << load.Error.toStdString();
        const TObjCtpProgram& loaded = State->GetActiveCtpProgram();
        EXPECT_EQ(loaded.ProgName, QStringLiteral("fw.bin"));
        for (size_t k = 0; k < saved.ValuePCN.size(); ++k)
            ASSERT_DOUBLE_EQ(loaded.ValuePCN[k], saved.ValuePCN[k]) << "element " << k;
    }
    SetRegional(TRegionalFormat::Russian());
}

TEST_F(SessionTest, NewSessionFlow) {
    Sessions->ContinueLastSession();
    Keep(3, 30.0f, 1.0f);
    const QString first = State->GetSettings().Session.LastName;
    auto fw = std::make_unique<TObjCtpProgram>();
    fw->ProgName = QStringLiteral("fw.bin");
    State->UseImportedProgram(std::move(fw));

    // Cancelled, then the current session chosen: nothing changes.
    View.DialogResult.clear();
    Sessions->NewSession();
    EXPECT_EQ(View.LastDialog.Title, QStringLiteral("Файл новой сессии..."));
    EXPECT_EQ(View.LastDialog.FileName, QStringLiteral("14_05_2013-12_30_05"));
    EXPECT_EQ(View.LastDialog.DefaultExt, QStringLiteral("ini.sess"));
    EXPECT_FALSE(View.LastDialog.FileMustExist);
    View.DialogResult = first + QStringLiteral(".ini.sess");
    Sessions->NewSession();
    EXPECT_EQ(View.Messages, QStringList{QStringLiteral("Указанна текущая сессия.")});
    EXPECT_EQ(Hits(), 1u);

    // An existing session: asked; No keeps everything.
    const QString other = Base("other");
    ASSERT_TRUE(WriteBytes(other + QStringLiteral(".log.sess"), "old"));
    View.DialogResult = other + QStringLiteral(".ini.sess");
    View.Answers = {false};
    Sessions->NewSession();
    EXPECT_EQ(View.Questions,
              QStringList{QStringLiteral("Указанная сессия \"other\" будет перезаписанна")});
    EXPECT_EQ(State->GetSettings().Session.LastName, first);

    // Yes: the old files go, the learning is cleared, the firmware stays.
    View.Answers = {true};
    Sessions->NewSession();
    EXPECT_EQ(State->GetSettings().Session.LastName, other);
    EXPECT_EQ(Hits(), 0u);
    EXPECT_TRUE(State->IsCtpProgramImported());
    EXPECT_EQ(ReadBytes(other + QStringLiteral(".log.sess")), QByteArray());
    const TIniFile ini(other + QStringLiteral(".ini.sess"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("CtpProg"), QStringLiteral("ProgName"), QString()),
              QStringLiteral("fw.bin"));
    EXPECT_TRUE(QFile::exists(first + QStringLiteral(".log.sess"))); // it had a sample
}

TEST_F(SessionTest, OpenSessionFlow) {
    Sessions->ContinueLastSession();
    Keep(4, 40.0f, 1.0f);
    Sessions->SaveSession();
    const QString first = State->GetSettings().Session.LastName;

    View.DialogResult = Base("missing") + QStringLiteral(".ini.sess");
    ASSERT_TRUE(WriteBytes(Base("missing") + QStringLiteral(".ini.sess"), "[CtpProg]\r\n"));
    Sessions->OpenSession();
    EXPECT_TRUE(View.LastDialog.FileMustExist);
    EXPECT_EQ(View.LastDialog.Title, QStringLiteral("Открыть сессию..."));
    ASSERT_EQ(View.Messages.size(), 1);
    EXPECT_EQ(
        View.Messages[0],
        QStringLiteral("Указанная сессия поврежденна.\rОтсутстувет файл конфигурации сессии"));

    ASSERT_TRUE(WriteBytes(Base("missing") + QStringLiteral(".log.sess"), "a,b,c,d\r\n1,2,3,4"));
    Sessions->OpenSession();
    Sessions->WaitForOpen(); // the files are read on a worker
    ASSERT_EQ(View.Messages.size(), 2);
    EXPECT_TRUE(View.Messages[1].startsWith(QStringLiteral(
        "Не удалось открыть указанную сессию.\rОшибка открытия файла лога сессии: ")));
    EXPECT_EQ(State->GetSettings().Session.LastName, first);

    // A second session with its own learning, then switching to it and back.
    Restart();
    Sessions->Now = [] { return QStringLiteral("16.05.2013 10:00:00"); };
    Sessions->ContinueLastSession();
    Keep(9, 90.0f, 1.0f);
    Keep(9, 92.0f, 1.0f);
    Sessions->SaveSession();
    const QString second = State->GetSettings().Session.LastName;
    View.DialogResult = first + QStringLiteral(".log.sess");
    Sessions->OpenSession();
    EXPECT_TRUE(Sessions->OpenPending());
    Sessions->WaitForOpen();
    EXPECT_FALSE(Sessions->OpenPending());
    EXPECT_EQ(State->GetSettings().Session.LastName, first);
    EXPECT_EQ(Hits(), 1u);
    EXPECT_EQ(State->GetRtList().GetByNum(4).GetHitCount(), 1u);
    EXPECT_TRUE(QFile::exists(second + QStringLiteral(".log.sess")));
    EXPECT_EQ(State->GetSessionLog()->FileName, first + QStringLiteral(".log.sess"));
}

TEST_F(SessionTest, SaveSessionRewritesTheLogInOneReplace) {
    Sessions->ContinueLastSession();
    const QString log = State->GetSettings().Session.LastName + QStringLiteral(".log.sess");
    for (int i = 0; i < 40; ++i)
        Keep(static_cast<uint8_t>(i % 5), 10.0f + i, 1.0f);
    // The log was deleted under the running writer: the next save brings everything back.
    State->GetSessionLog()->Flush();
    ASSERT_TRUE(QFile::remove(log));
    State->GetRtList().GetByNum(0).Clear(); // one point cleared in the point view
    ASSERT_TRUE(Sessions->SaveSession());
    const TObjFileLogImport r(log, true);
    EXPECT_EQ(r.GetLogList().ItemCount(), 32);
    EXPECT_EQ(QDir(SessionDir).entryList(QDir::Files).size(), 2); // no temporary files left

    // A vanished session folder: the save fails and says so; the learning stays in memory.
    const QString gone = Home.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(WriteBytes(gone, "a file, not a folder"));
    State->GetSettings().Session.LastName = gone + QStringLiteral("/s");
    State->SetSessionLog(std::make_unique<TObjFileLog>(gone + QStringLiteral("/s.log.sess"), true));
    Keep(7, 70.0f, 1.0f);
    QString error;
    EXPECT_FALSE(Sessions->SaveSession(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Hits(), 33u);
}

TEST_F(SessionTest, CleanupFolders) {
    State->GetSettings().Session.MaxCount = 20;
    State->GetSettings().Log.MaxCount = 2;
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-1);
    auto make = [&](const QString& path, const QByteArray& bytes, int age) {
        ASSERT_TRUE(WriteBytes(path, bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t0.addSecs(age), QFileDevice::FileModificationTime));
    };
    for (int i = 0; i < 12; ++i) {
        const QString base = SessionDir + QStringLiteral("s%1").arg(i, 2, 10, QChar(u'0'));
        make(base + QStringLiteral(".ini.sess"), "[CtpProg]\r\n", i * 10);
        make(base + QStringLiteral(".log.sess"), "x", i * 10 + 1);
    }
    make(SessionDir + QStringLiteral("half.ini.sess"), "[CtpProg]\r\n", 500);
    make(SessionDir + QStringLiteral("empty.ini.sess"), "[CtpProg]\r\n", 500);
    make(SessionDir + QStringLiteral("empty.log.sess"), "", 500);
    QDir().mkpath(SessionDir + QStringLiteral("folder.sess"));
    for (int i = 0; i < 4; ++i)
        make(LogDir + QStringLiteral("l%1.log").arg(i), "x", i);

    Sessions->CleanupFolders();
    QStringList left = QDir(SessionDir).entryList(QDir::Files, QDir::Name);
    QStringList expected;
    for (int i = 2; i < 12; ++i)
        expected << QStringLiteral("s%1.ini.sess").arg(i, 2, 10, QChar(u'0'))
                 << QStringLiteral("s%1.log.sess").arg(i, 2, 10, QChar(u'0'));
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QDir(SessionDir + QStringLiteral("folder.sess")).exists());
    EXPECT_EQ(QDir(LogDir).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("l2.log"), QStringLiteral("l3.log")}));
    EXPECT_TRUE(View.Messages.isEmpty());
}

TEST_F(SessionTest, GeneralLogNamesAndEmptyLogs) {
    Sessions->ContinueLastSession();
    const QString name = LogDir + QStringLiteral("14_05_2013-12_30_05");
    ASSERT_TRUE(WriteBytes(name + QStringLiteral(".log"), "x"));
    ASSERT_TRUE(WriteBytes(name + QStringLiteral("-1.log"), "x"));
    State->GetSettings().Log.AutoSave = false;
    State->StartGeneralLog(false);
    EXPECT_EQ(State->GetGeneralLog(), nullptr);
    State->StartGeneralLog(true);
    ASSERT_NE(State->GetGeneralLog(), nullptr);
    EXPECT_EQ(State->GetGeneralLog()->FileName, name + QStringLiteral("-2.log"));
    State->StopGeneralLog(); // received nothing: deleted
    EXPECT_FALSE(QFile::exists(name + QStringLiteral("-2.log")));

    State->StartGeneralLog(true);
    State->AddGeneralLogItem(TObjLogItem());
    State->StopGeneralLog();
    EXPECT_TRUE(QFile::exists(name + QStringLiteral("-2.log")));
}

TEST_F(SessionTest, VanishedSessionFolderAtStart) {
    const QString gone = Home.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(WriteBytes(gone, "a file where the folder was"));
    SessionDir = gone + u'/';
    Restart();
    Sessions->ContinueLastSession();
    EXPECT_EQ(State->GetSettings().Session.LastName, gone + QStringLiteral("/14_05_2013-12_30_05"));
    ASSERT_NE(State->GetSessionLog(), nullptr);
    Keep(5, 50.0f, 1.0f);
    EXPECT_FALSE(State->GetSessionLog()->Flush());
    EXPECT_EQ(State->GetSessionLog()->QueuedLines(), 1); // kept for a later try
    QString error;
    EXPECT_FALSE(Sessions->SaveSession(&error));
    EXPECT_FALSE(error.isEmpty());
    Sessions->CloseSessionLog();
    Sessions->CleanupFolders();
    EXPECT_TRUE(View.Messages.isEmpty());
    EXPECT_EQ(ReadBytes(gone), QByteArray("a file where the folder was"));
}

TEST_F(SessionTest, CleanupNeverTakesTheCurrentSession) {
    State->GetSettings().Session.MaxCount = 0; // a hand-edited settings file
    State->GetSettings().Log.MaxCount = -5;
    Sessions->ContinueLastSession();
    Keep(1, 10.0f, 1.0f);
    Sessions->SaveSession();
    ASSERT_TRUE(WriteBytes(LogDir + QStringLiteral("a.log"), "x"));
    Sessions->CloseSessionLog();
    Sessions->CleanupFolders();
    const QString last = State->GetSettings().Session.LastName;
    EXPECT_TRUE(QFile::exists(last + QStringLiteral(".ini.sess")));
    EXPECT_TRUE(QFile::exists(last + QStringLiteral(".log.sess")));
    EXPECT_TRUE(QFile::exists(LogDir + QStringLiteral("a.log")));
}

// A save in the background takes what it writes at once: samples kept, and points cleared,
// while it is written neither get into it nor get lost; a newer save that arrives while one
// waits takes its place and its caller, and the lines queued meanwhile follow the new file.
TEST_F(SessionTest, BackgroundSavesTakeTheirSamplesAtOnceAndLoseNone) {
    Sessions->ContinueLastSession();
    const QString log = State->GetSettings().Session.LastName + QStringLiteral(".log.sess");
    for (int k = 0; k < 30000; ++k)
        Keep(static_cast<uint8_t>(k % 3 == 0 ? 17 : 40 + k % 5), 100.0f + k % 7, 1.0f);
    QStringList outcomes;
    auto record = [&](const char* name) {
        return [&outcomes, name](bool ok, const QString& error) {
            outcomes << QLatin1String(name) + (ok ? QStringLiteral(" ok") : u' ' + error);
        };
    };
    Sessions->SaveSessionInBackground(record("first"));
    State->GetRtList().GetByNum(17).Clear(); // its samples stay for the save under way
    Keep(5, 50.0f, 1.0f);
    Sessions->SaveSessionInBackground(record("second"));
    Sessions->SaveSessionInBackground(record("third"));
    Keep(6, 60.0f, 1.0f); // queued behind the saves
    EXPECT_FALSE(State->GetSessionLog()->Flush()) << "no line may go into the file being replaced";
    Sessions->WaitForSave();
    EXPECT_FALSE(Sessions->SavePending());
    // Every caller hears, in order, whether its save was written or gave way to a newer one.
    EXPECT_EQ(outcomes, QStringList({"first ok", "second ok", "third ok"}));
    ASSERT_TRUE(State->GetSessionLog()->Flush());

    const TObjFileLogImport saved(log, true);
    ASSERT_TRUE(saved.IsParsed) << saved.GetError().toStdString();
    EXPECT_EQ(saved.GetCountErrorImported(), 0u);
    EXPECT_EQ(static_cast<uint32_t>(saved.GetLogList().ItemCount()), Hits());
    std::array<int, kRtCount> perPoint{};
    for (const TObjLogItem& item : saved.GetLogList().Items)
        ++perPoint[item.AdditRtNum];
    EXPECT_EQ(perPoint[17], 0);
    EXPECT_EQ(perPoint[5], 1);
    EXPECT_EQ(perPoint[6], 1);
    EXPECT_EQ(perPoint[41], 4000);
}

// A background save that fails says why, and the queued lines wait for a later try.
TEST_F(SessionTest, FailedBackgroundSaveIsToldAndKeepsTheQueue) {
    const QString gone = Home.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(WriteBytes(gone, "a file where the folder was"));
    SessionDir = gone + u'/';
    Restart();
    Sessions->ContinueLastSession();
    Keep(5, 50.0f, 1.0f);
    bool told = false;
    QString reason;
    Sessions->SaveSessionInBackground([&](bool ok, const QString& error) {
        told = !ok;
        reason = error;
    });
    Sessions->WaitForSave();
    EXPECT_TRUE(told);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(State->GetSessionLog()->QueuedLines(), 1);
    EXPECT_TRUE(View.Messages.isEmpty()) << "the caller tells the user, not the sessions";
}

// A session log line the reader rejects, or one not marked for learning, would be gone after the
// next save: the first save that rewrites the log keeps the original beside it first.
TEST_F(SessionTest, OriginalLogIsKeptBeforeARewriteDropsLines) {
    QByteArray header;
    ASSERT_TRUE(EncodeCp1251(LogHeaderLine(TLogLayout::Session, SessionLogColumns()), header));
    const QByteArray original = header + "\r\n" +
                                "37,1,20,10.5,1800,1.047,3.736,99.5,0\r\n"
                                "37,1,20,10.5,18x0,1.047,3.736,99.5,0\r\n" // rejected
                                "38,0,20,10.5,1800,1.047,3.736,99.5,0\r\n" // not for learning
                                "39,1,20,10.5,1800,1.047,3.736,99.5,0\r\n";
    const QString last = Base("dropped");
    const QString log = last + QStringLiteral(".log.sess");
    ASSERT_TRUE(WriteBytes(last + QStringLiteral(".ini.sess"), "[CtpProg]\r\n"));
    ASSERT_TRUE(WriteBytes(log, original));
    Restart(last, true);
    Sessions->ContinueLastSession();
    ASSERT_EQ(State->GetSettings().Session.LastName, last);
    EXPECT_EQ(Hits(), 2u);
    EXPECT_EQ(Sessions->LoadRejectedLines, 1u);
    EXPECT_EQ(Sessions->LoadUnlearnedLines, 1u);
    EXPECT_EQ(Sessions->LoadReport(),
              QStringLiteral("Строк лога сессии не загружено: 2, исходный лог будет сохранен "
                             "перед записью сессии"));
    EXPECT_FALSE(QFile::exists(log + QStringLiteral(".orig"))) << "no copy before a rewrite";

    Keep(40, 50.0f, 1.0f);
    QString error;
    ASSERT_TRUE(Sessions->SaveSession(&error)) << error.toStdString();
    EXPECT_EQ(Sessions->KeptLogCopy, log + QStringLiteral(".orig"));
    EXPECT_EQ(ReadBytes(log + QStringLiteral(".orig")), original);
    EXPECT_EQ(Sessions->LoadReport(), QStringLiteral("Строк лога сессии не загружено: 2, исходный "
                                                     "лог сохранен в \"") +
                                          log + QStringLiteral(".orig\""));
    const TObjFileLogImport rewritten(log, true);
    EXPECT_EQ(rewritten.GetLogList().ItemCount(), 3);
    EXPECT_EQ(rewritten.GetCountErrorImported(), 0u);

    // One copy per load that dropped lines, never overwritten; sessions ignore them.
    ASSERT_TRUE(Sessions->SaveSession());
    EXPECT_FALSE(QFile::exists(log + QStringLiteral(".orig2")));
    Sessions->CloseSessionLog();
    ASSERT_TRUE(WriteBytes(log, ReadBytes(log) + "x\r\n"));
    Restart(last, true);
    Sessions->ContinueLastSession();
    ASSERT_TRUE(Sessions->SaveSession());
    EXPECT_EQ(Sessions->KeptLogCopy, log + QStringLiteral(".orig2"));
    EXPECT_EQ(ReadBytes(log + QStringLiteral(".orig")), original);
    State->GetSettings().Session.MaxCount = 2;
    Sessions->CleanupFolders();
    EXPECT_TRUE(QFile::exists(log + QStringLiteral(".orig")));
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_EQ(ListFiles(SessionDir, QStringLiteral(".sess"), true).size(), 2);
}

// The one line a crash cuts off is lost anyway: it needs no copy.
TEST_F(SessionTest, LastLineCutShortNeedsNoCopy) {
    QByteArray header;
    ASSERT_TRUE(EncodeCp1251(LogHeaderLine(TLogLayout::Session, SessionLogColumns()), header));
    const QString last = Base("cut");
    const QString log = last + QStringLiteral(".log.sess");
    ASSERT_TRUE(WriteBytes(last + QStringLiteral(".ini.sess"), "[CtpProg]\r\n"));
    ASSERT_TRUE(WriteBytes(log, header + "\r\n37,1,20,10.5,1800,1.047,3.736,99.5,0\r\n37,1,20,1"));
    Restart(last, true);
    Sessions->ContinueLastSession();
    EXPECT_EQ(Sessions->LoadRejectedLines, 1u);
    ASSERT_TRUE(Sessions->SaveSession());
    EXPECT_TRUE(Sessions->KeptLogCopy.isEmpty());
    EXPECT_FALSE(QFile::exists(log + QStringLiteral(".orig")));
    EXPECT_EQ(TObjFileLogImport(log, true).GetLogList().ItemCount(), 1);
}

TEST_F(SessionTest, SampleCountsTravelWithTheSessionConfiguration) {
    Sessions->ContinueLastSession();
    const QString last = State->GetSettings().Session.LastName;
    // Only the coolant condition switched on: cold samples are refused, warm ones kept.
    State->GetSettings().Control =
        TSettingsControl{false, false, false, false, false, false, true, false, false};
    TObjStudy study;
    for (int k = 0; k < 10; ++k) {
        TObjLogItem item;
        item.ItemRPM = static_cast<uint16_t>(k < 6 ? 2000 : 3000);
        item.ItemDros = 30;
        item.ItemTWAT = static_cast<int16_t>(k % 2 ? 90 : 20);
        item.ItemFlowAirCycle = 100;
        State->ProcessLogItem(item, study);
    }
    std::array<TRtCounts, kRtCount> before;
    for (int n = 0; n < kRtCount; ++n)
        before[static_cast<size_t>(n)] = State->GetRtList().Items[static_cast<size_t>(n)].Counts;
    const auto nonZero =
        std::count_if(before.begin(), before.end(), [](const TRtCounts& c) { return c.Seen > 0; });
    ASSERT_EQ(nonZero, 2);
    ASSERT_TRUE(Sessions->SaveSession());
    State->SetSessionLog(nullptr);

    auto reload = [&] {
        Restart(last);
        Sessions->ContinueLastSession();
        EXPECT_EQ(State->GetSettings().Session.LastName, last);
        EXPECT_EQ(Hits(), 5u);
    };
    reload();
    for (int n = 0; n < kRtCount; ++n)
        EXPECT_EQ(State->GetRtList().Items[static_cast<size_t>(n)].Counts,
                  before[static_cast<size_t>(n)])
            << n;
    State->SetSessionLog(nullptr);

    // Entries that cannot be true, or do not read, give zero counts for their point only; a
    // field this build does not know is skipped.
    int first = -1, second = -1;
    for (int n = 0; n < kRtCount; ++n)
        if (before[static_cast<size_t>(n)].Seen > 0) (first < 0 ? first : second) = n;
    {
        TIniFile ini(last + QStringLiteral(".ini.sess"));
        ini.WriteString(QStringLiteral("RtCounts"), QStringLiteral("Fields"),
                        QStringLiteral("Seen,Kept,StudyEngine,StudyRpmDrosStan,StudyRpmDrosRadius,"
                                       "StudyO2Stan,StudyO2Start,StudyAlf,StudyTWAT,StudyAdsorber,"
                                       "StudyFuel,FromTheFuture"));
        const TRtCounts& c = before[static_cast<size_t>(first)];
        ini.WriteString(
            QStringLiteral("RtCounts"), QStringLiteral("Rt.%1").arg(first),
            QStringLiteral("%1,%2,0,0,0,0,0,0,%3,0,0,77").arg(c.Seen).arg(c.Kept).arg(c.Failed[6]));
        ini.WriteString(QStringLiteral("RtCounts"), QStringLiteral("Rt.%1").arg(second),
                        QStringLiteral("3,5,0,0,0,0,0,0,0,0,0,0")); // more kept than seen
        ini.WriteString(QStringLiteral("RtCounts"), QStringLiteral("Rt.9"),
                        QStringLiteral("x,1,0,0,0,0,0,0,0,0,0,0"));
        ASSERT_TRUE(ini.Save());
    }
    reload();
    EXPECT_EQ(State->GetRtList().Items[static_cast<size_t>(first)].Counts,
              before[static_cast<size_t>(first)]);
    EXPECT_EQ(State->GetRtList().Items[static_cast<size_t>(second)].Counts, TRtCounts{});
    EXPECT_EQ(State->GetRtList().Items[9].Counts, TRtCounts{});
    State->SetSessionLog(nullptr);

    // A session written before the counts existed loads its samples with zero counts.
    {
        TIniFile ini(last + QStringLiteral(".ini.sess"));
        ini.EraseSection(QStringLiteral("RtCounts"));
        ASSERT_TRUE(ini.Save());
    }
    reload();
    for (const TObjRt& rt : State->GetRtList().Items)
        EXPECT_EQ(rt.Counts, TRtCounts{});
}

// A crash between a save's naming of its new file and the rename over the old one leaves the
// temporary file; the clean-up takes it, and never a kept original log.
TEST_F(SessionTest, CleanupTakesTemporaryFilesOfCutOffSaves) {
    for (const char* name : {"a.log.sess.Ab12Cd", "a.ini.sess.Zz9Zz9", "a.log.sess.orig",
                             "a.log.sess.orig10", "a.log.sess.notes.txt"})
        ASSERT_TRUE(WriteBytes(SessionDir + QLatin1String(name), "x"));
    Sessions->CleanupFolders();
    QStringList left = QDir(SessionDir).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"a.log.sess.notes.txt", "a.log.sess.orig", "a.log.sess.orig10"}));
}

// Locks are saved in a section of their own: they come back with the session, a session without
// the section has none, and the other sections are what a session without locks would hold, so
// an older reader loads the same learning.
TEST_F(SessionTest, LocksSurviveASaveAndOlderReadersSkipThem) {
    Sessions->ContinueLastSession();
    Keep(3, 30.0f, 1.0f);
    Keep(40, 50.0f, 1.0f);
    const QString base = State->GetSettings().Session.LastName;
    ASSERT_TRUE(Sessions->SaveSession());
    const QByteArray unlocked = ReadBytes(base + QStringLiteral(".ini.sess"));
    EXPECT_FALSE(unlocked.contains("RtLocks")); // as every session written before locks

    State->SetLocked({3, 255, 0}, true, QStringLiteral("блокировка РТ"));
    ASSERT_TRUE(Sessions->SaveSession());
    const TIniFile locked(base + QStringLiteral(".ini.sess"));
    EXPECT_EQ(locked.ReadString(QStringLiteral("RtLocks"), QStringLiteral("Points"), {}),
              QStringLiteral("0,3,255"));
    TIniFile older(base + QStringLiteral(".ini.sess"));
    older.EraseSection(QStringLiteral("RtLocks"));
    ASSERT_TRUE(older.SaveAs(base + QStringLiteral("-older.ini")));
    EXPECT_EQ(ReadBytes(base + QStringLiteral("-older.ini")), unlocked);

    Sessions->CloseSessionLog();
    Restart(base, true);
    Sessions->ContinueLastSession();
    EXPECT_EQ(Hits(), 2u);
    EXPECT_TRUE(State->IsLocked(0) && State->IsLocked(3) && State->IsLocked(255));
    EXPECT_EQ(State->GetLocks().count(), 3u);
    EXPECT_TRUE(View.Messages.isEmpty());

    // Unlocked again: the section goes, the file is the one without locks.
    State->SetLocked({0, 3, 255}, false, QStringLiteral("разблокировка РТ"));
    ASSERT_TRUE(Sessions->SaveSession());
    EXPECT_EQ(ReadBytes(base + QStringLiteral(".ini.sess")), unlocked);
}

// A damaged lock section does not cost the session: it loads without locks, and the user is
// told why.
TEST_F(SessionTest, ADamagedLockSectionIsToldAndIgnored) {
    const struct {
        const char* Section;
        const char* Why;
    } cases[] = {
        {"[RtLocks]\r\nPoints=3,256\r\n", "нет точки с номером 256"},
        {"[RtLocks]\r\nPoints=3,-1\r\n", "нет точки с номером -1"},
        {"[RtLocks]\r\nPoints=3,abc\r\n", "\"abc\" не номер точки"},
        {"[RtLocks]\r\nPoints=3\r\nOther=1\r\n", "неизвестный ключ \"Other\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Section);
        Restart();
        Sessions->ContinueLastSession();
        Keep(3, 30.0f, 1.0f);
        const QString base = State->GetSettings().Session.LastName;
        ASSERT_TRUE(Sessions->SaveSession());
        Sessions->CloseSessionLog();
        QByteArray config = ReadBytes(base + QStringLiteral(".ini.sess"));
        ASSERT_TRUE(WriteBytes(base + QStringLiteral(".ini.sess"), config + c.Section));

        View.Messages.clear();
        Restart(base, true);
        Sessions->ContinueLastSession();
        EXPECT_EQ(State->GetSettings().Session.LastName, base);
        EXPECT_EQ(Hits(), 1u);
        EXPECT_TRUE(State->GetLocks().none());
        ASSERT_EQ(View.Messages.size(), 1);
        EXPECT_EQ(View.Messages[0],
                  QStringLiteral("Блокировки точек сессии не загружены, точки не заблокированы.\r"
                                 "Раздел [RtLocks] поврежден: ") +
                      QString::fromUtf8(c.Why));
        QFile::remove(base + QStringLiteral(".ini.sess"));
        QFile::remove(base + QStringLiteral(".log.sess"));
    }
}
