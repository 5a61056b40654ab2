#include "FlowTestSupport.h"
#include "IniFile.h"
#include "TestFirmware.h"
#include "TestSupport.h"
#include "UFuncOther.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace T = FirmwareImportText;

namespace {
// Named as the real images of these kinds are; the tests write their own.
const char* kEqualGrid = "firmware/cmgt_dm_bir_olt__i205dm53.bir"; // the built-in grid
const char* kOtherGrid = "firmware/cmgt_j7es__j7es.bin";
const char* kPacked = "firmware/cmgt_dm_bir_olt__j7es_packed_42058.bin";

QStringList Done() {
    return {QStringLiteral("SaveSession"), QStringLiteral("ModelChanged")};
}

class ImportTest : public FlowTest {
protected:
    std::unique_ptr<TFirmwareImport> Import;
    QTemporaryDir Work;

    void SetUp() override {
        FlowTest::SetUp();
        Import = std::make_unique<TFirmwareImport>(*State, Windows);
    }

    // A firmware of the named kind, written by the test into a folder of its own: on the
    // built-in grid, on another, or an image of a packed one's size.
    QString Real(const char* name) {
        const QString path = Work.filePath(QStringLiteral("made/") + QLatin1String(name));
        if (QFile::exists(path)) return path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (qstrcmp(name, kPacked) == 0) {
            QByteArray packed(42058, '\0');
            for (qsizetype i = 0; i < packed.size(); ++i)
                packed[i] = static_cast<char>(i * 131 % 251);
            EXPECT_TRUE(WriteBytes(path, packed));
        } else {
            EXPECT_TRUE(WriteTestFirmware(path, qstrcmp(name, kEqualGrid) == 0 ? TTestGrid::Same
                                                                               : TTestGrid::Other));
        }
        return path;
    }

    // A copy of a real file in a folder of our own, under the given name.
    QString Place(const char* real, const QString& name) {
        const QString path = Work.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(Real(real), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    TTunerSnapshot Snapshot() { return TTunerSnapshot::Take(*State, SessionFiles()); }

    QString SessionProgName() const {
        return TIniFile(SessionBase() + QStringLiteral(".ini.sess"))
            .ReadString(QStringLiteral("CtpProg"), QStringLiteral("ProgName"), QString());
    }

    // Learning in two points: one on a grid line every firmware keeps (RPM and throttle index
    // 0 share the values in every real image), one that a different grid moves.
    void Learn() {
        Keep(0, 600, 0, 100, 1.0f);
        Keep(0, 600, 0, 104, 1.1f);
        Keep(5 * 16 + 6, 1380, 14, 300, 1.0f);
        Sessions->SaveSession();
    }

#ifdef Q_OS_UNIX
    // The stand-in unpacker, named with blanks and "&": it notes its arguments and working
    // folder, then runs Body.
    QString Unpacker(const QByteArray& body, const QString& suffix = QString()) {
        const QString folder = Work.filePath(QStringLiteral("un pack & tools"));
        QDir().mkpath(folder);
        const QString notes = Work.filePath(QStringLiteral("args.txt"));
        return WriteScript(folder + QStringLiteral("/un pack&er") + suffix,
                           "printf '%s\\n' \"$1\" \"$2\" \"$PWD\" > '" + notes.toUtf8() + "'\n" +
                               body);
    }
    QStringList UnpackerArgs() const {
        return QString::fromUtf8(ReadBytes(Work.filePath(QStringLiteral("args.txt"))))
            .split(u'\n', Qt::SkipEmptyParts);
    }
#endif
};
} // namespace

TEST_F(ImportTest, EqualGridKeepsLearningAsksNothingAndTakesTheFirmwareValues) {
    Learn();
    Windows.OpenAnswers = {Real(kEqualGrid)};
    Import->MenuImportFirmware();

    ASSERT_EQ(Windows.Dialogs.size(), 1u);
    const TFileDialogRequest& d = Windows.Dialogs[0];
    EXPECT_EQ(d.Title, QStringLiteral("Открыть прошивку..."));
    EXPECT_EQ(d.Filter,
              QStringLiteral("Файл обычной прошивки (*.bin);;Файл инженерной прошивки (*.bir)"));
    EXPECT_EQ(d.DefaultExt, QStringLiteral("bin"));
    EXPECT_TRUE(d.FileMustExist);

    EXPECT_TRUE(Windows.Questions.isEmpty());
    EXPECT_TRUE(Windows.Messages.isEmpty());
    EXPECT_EQ(Windows.Calls, QStringList{QStringLiteral("open")} +
                                 QStringList{QStringLiteral("ShowMapChooser")} + Done());
    ASSERT_TRUE(State->IsCtpProgramImported());
    const TObjCtpProgram& m = State->GetActiveCtpProgram();
    EXPECT_EQ(m.ProgName, QStringLiteral("cmgt_dm_bir_olt__i205dm53.bir"));
    EXPECT_EQ(Hits(), 3u);
    // Point (RPM 5, throttle 6) takes element throttle * 16 + RPM of the firmware's table.
    EXPECT_EQ(State->GetRtList().GetByNum(5 * 16 + 6).GetBcnProg(), m.ValueBCN[6 * 16 + 5]);
    EXPECT_NE(m.ValueBCN, State->GetDefaultCtpProgram().ValueBCN);
    EXPECT_EQ(State->GetSettings().Pathes.CtpProgram,
              IncludeTrailing(QFileInfo(Real(kEqualGrid)).absolutePath()));
    EXPECT_EQ(SessionProgName(), m.ProgName);
}

TEST_F(ImportTest, DifferentGridAsksOnlyWhenLearningWouldBeLost) {
    struct Case {
        bool learned;
        bool answer;
        bool asked;
        bool imported;
    };
    for (const Case c : {Case{false, false, false, true}, Case{true, true, true, true},
                         Case{true, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.learned << c.answer);
        TearDown();
        Windows = TFakeWindows();
        SetUp();
        if (c.learned) Learn();
        const TTunerSnapshot before = Snapshot();
        Windows.Answers = {c.answer};
        EXPECT_EQ(Import->ImportFirmware(Real(kOtherGrid), false), c.imported);

        EXPECT_EQ(Windows.Questions, c.asked ? QStringList{T::GridChanged()} : QStringList());
        EXPECT_TRUE(Windows.Messages.isEmpty());
        if (!c.imported) {
            EXPECT_TRUE(Snapshot() == before);
            EXPECT_TRUE(Windows.Calls.isEmpty());
            continue;
        }
        EXPECT_EQ(Windows.Calls, Done());
        const TObjCtpProgram& m = State->GetActiveCtpProgram();
        EXPECT_EQ(m.ProgName, QStringLiteral("cmgt_j7es__j7es.bin"));
        EXPECT_NE(m.ValueRPM, State->GetDefaultCtpProgram().ValueRPM);
        if (c.learned) {
            // The point on the kept grid line keeps its samples; the moved one starts empty.
            EXPECT_EQ(m.ValueRPM[0], 600);
            EXPECT_EQ(State->GetRtList().GetByNum(0).GetHitCount(), 2u);
            EXPECT_EQ(State->GetRtList().GetByNum(5 * 16 + 6).GetHitCount(), 0u);
        }
        EXPECT_EQ(SessionProgName(), m.ProgName);
    }
}

TEST_F(ImportTest, BadFilesChangeNothingAndSayWhy) {
    Learn();
    const QString garbage = Work.filePath(QStringLiteral("short.bin"));
    WriteBytes(garbage, QByteArray(65535, 'x'));
    const QString noSignature = Work.filePath(QStringLiteral("zeros.bin"));
    WriteBytes(noSignature, QByteArray(65536, '\0'));
    struct Case {
        QString path;
        QString message;
    };
    for (const Case& c :
         {Case{Work.filePath(QStringLiteral("missing.bin")), T::LoadFailed("Файл не найден.")},
          Case{Work.path(), T::LoadFailed("Файл не найден.")}, // a folder
          Case{garbage, T::LoadFailed("Файл прошивки имеет не верный размер.")},
          Case{noSignature, T::LoadFailed("Не удалось определить шаг квантования.")}}) {
        SCOPED_TRACE(c.path.toStdString());
        const TTunerSnapshot before = Snapshot();
        Windows.Messages.clear();
        Windows.Calls.clear();
        EXPECT_FALSE(Import->ImportFirmware(c.path, false));
        EXPECT_EQ(Windows.Messages, QStringList{c.message});
        EXPECT_TRUE(Windows.Questions.isEmpty());
        EXPECT_TRUE(Windows.Calls.isEmpty());
        EXPECT_TRUE(Snapshot() == before);
    }
}

TEST_F(ImportTest, FileVanishingBehindTheMapChooserIsReported) {
    Learn();
    const QString fw = Place(kEqualGrid, QStringLiteral("fw.bin"));
    const TTunerSnapshot before = Snapshot();
    Windows.OpenAnswers = {fw};
    Windows.OnMapChooser = [&fw] { QFile::remove(fw); };
    Import->MenuImportFirmware();
    EXPECT_EQ(Windows.Messages, QStringList{T::LoadFailed("Файл не найден.")});
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(ImportTest, CancelledDialogStopsAndASecondImportWaitsForTheFirst) {
    Import->MenuImportFirmware();
    EXPECT_EQ(Windows.Calls, QStringList{QStringLiteral("open")});

    // The event loop runs inside the flow (map chooser, unpacker): the menu chosen again then
    // does nothing.
    Windows.Calls.clear();
    Windows.OpenAnswers = {Real(kEqualGrid), Real(kOtherGrid)};
    Windows.OnMapChooser = [this] {
        EXPECT_TRUE(Import->IsBusy());
        Import->MenuImportFirmware();
    };
    Import->MenuImportFirmware();
    EXPECT_EQ(Windows.Calls.count(QStringLiteral("open")), 1);
    EXPECT_EQ(State->GetActiveCtpProgram().ProgName,
              QStringLiteral("cmgt_dm_bir_olt__i205dm53.bir"));
    EXPECT_FALSE(Import->IsBusy());
}

TEST_F(ImportTest, PackedImageWithoutTryUnpackGetsThePlainMessage) {
    State->GetSettings().CtpImport.TryUnpack = false;
    EXPECT_FALSE(Import->ImportFirmware(Real(kPacked), false));
    EXPECT_TRUE(Windows.Questions.isEmpty());
    EXPECT_EQ(Windows.Messages,
              QStringList{T::LoadFailed(
                  "Файл прошивки имеет не верный размер. Скорее всего он упакован CTP.")});
}

#ifdef Q_OS_UNIX
TEST_F(ImportTest, PackedImageUnpackedByTheOutsideProgram) {
    Learn();
    // The firmware's name has blanks and "&"; each argument must reach the program whole.
    const QString fw = Place(kPacked, QStringLiteral("my fw & co; $x.bin"));
    State->GetSettings().CtpImport.UnpackerProg =
        Unpacker("cp '" + Real(kEqualGrid).toUtf8() + "' \"$2\"\n");
    const TTunerSnapshot before = Snapshot();

    // Declined: nothing more is shown and nothing changes.
    Windows.Answers = {false};
    EXPECT_FALSE(Import->ImportFirmware(fw, false));
    const QString packedText =
        QStringLiteral("Файл прошивки имеет не верный размер. Скорее всего он упакован CTP.");
    EXPECT_EQ(Windows.Questions, QStringList{T::AskUnpack(packedText)});
    EXPECT_TRUE(Windows.Messages.isEmpty());
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_TRUE(UnpackerArgs().isEmpty());

    // Accepted.
    Windows.Questions.clear();
    Windows.Answers = {true};
    EXPECT_TRUE(Import->ImportFirmware(fw, false));
    EXPECT_EQ(UnpackerArgs(), (QStringList{QStringLiteral("my fw & co; $x.bin"),
                                           QStringLiteral("my fw & co; $x.bin.tmp"), Work.path()}));
    EXPECT_TRUE(Windows.Messages.isEmpty());
    EXPECT_FALSE(QFile::exists(fw + QStringLiteral(".tmp")));
    EXPECT_TRUE(QFile::exists(fw));
    // The model's name is the temporary file's: the status bar and the session show it.
    EXPECT_EQ(State->GetActiveCtpProgram().ProgName, QStringLiteral("my fw & co; $x.bin.tmp"));
    EXPECT_EQ(SessionProgName(), QStringLiteral("my fw & co; $x.bin.tmp"));
    EXPECT_EQ(Windows.Calls, Done());
    EXPECT_EQ(Hits(), 3u);
}

TEST_F(ImportTest, UnpackerFailuresAreReportedAndChangeNothing) {
    Learn();
    const QString fw = Place(kPacked, QStringLiteral("fw.bin"));
    const QString packedText =
        QStringLiteral("Файл прошивки имеет не верный размер. Скорее всего он упакован CTP.");
    const QString notExecutable = Work.filePath(QStringLiteral("plain file"));
    WriteBytes(notExecutable, "#!/bin/sh\n");
    struct Case {
        const char* what;
        QString program;
        QString message; // empty: the system's error text
        bool ran;
    };
    const Case cases[] = {
        {"missing", Work.filePath(QStringLiteral("no such unpacker")), T::UnpackerMissing(), false},
        {"none set", QString(), T::UnpackerMissing(), false},
        {"a folder", Work.path(), T::UnpackerMissing(), false},
        {"cannot start", notExecutable, QString(), false},
        {"writes nothing", Unpacker("exit 1\n", QStringLiteral("1")), T::UnpackFailed(), true},
        // Garbage of a packed image's size is parsed once, with no second offer.
        {"writes garbage", Unpacker("head -c 45000 /dev/zero > \"$2\"\n", QStringLiteral("2")),
         T::LoadFailed(packedText), true},
        {"hangs", Unpacker("echo partial > \"$2\"\nexec sleep 30\n", QStringLiteral("3")),
         T::UnpackTimedOut(400), true},
    };
    Import->UnpackTimeLimitMs = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by an earlier run must not pass for the unpacker's work.
        const QString temporary = fw + QStringLiteral(".tmp");
        WriteBytes(temporary, ReadBytes(Real(kEqualGrid)));
        State->GetSettings().CtpImport.UnpackerProg = c.program;
        const TTunerSnapshot before = Snapshot();
        Windows.Messages.clear();
        Windows.Questions.clear();
        Windows.Calls.clear();
        Windows.Answers = {true};
        EXPECT_FALSE(Import->ImportFirmware(fw, false));
        EXPECT_EQ(Windows.Questions, QStringList{T::AskUnpack(packedText)});
        ASSERT_EQ(Windows.Messages.size(), 1);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(Windows.Messages[0].isEmpty());
            EXPECT_FALSE(Windows.Messages[0].startsWith(QStringLiteral("Не удалось")));
        } else {
            EXPECT_EQ(Windows.Messages[0], c.message);
        }
        EXPECT_TRUE(Windows.Calls.isEmpty());
        EXPECT_TRUE(Snapshot() == before);
        if (c.ran) {
            EXPECT_FALSE(QFile::exists(temporary));
        }
        QFile::remove(temporary);
    }
}
#endif

// The real images from the field import as the made ones do.
TEST_F(ImportTest, RealImagesOfBothGrids) {
    ORVALIS_REQUIRE_REALDATA();
    Learn();
    EXPECT_TRUE(Import->ImportFirmware(RealDataDir() + QLatin1String(kEqualGrid), false));
    EXPECT_EQ(State->GetActiveCtpProgram().ProgName,
              QStringLiteral("cmgt_dm_bir_olt__i205dm53.bir"));
    EXPECT_EQ(Hits(), 3u);
    Windows.Answers = {true};
    EXPECT_TRUE(Import->ImportFirmware(RealDataDir() + QLatin1String(kOtherGrid), false));
    EXPECT_EQ(State->GetActiveCtpProgram().ProgName, QStringLiteral("cmgt_j7es__j7es.bin"));
    EXPECT_EQ(State->GetRtList().GetByNum(0).GetHitCount(), 2u);
    EXPECT_EQ(State->GetRtList().GetByNum(5 * 16 + 6).GetHitCount(), 0u);
    Windows.Answers = {};
    EXPECT_FALSE(Import->ImportFirmware(
        RealDataDir() + QStringLiteral("firmware/cmgt_dm_bir_olt__j7es_packed_42058.bin"), false));
}
