// The serial port's own troubles: why it would not open, the wake-up on chips that cannot make
// 160 baud, the driver's low-latency mode.
#include "FakeComPort.h"
#include "LinkTestSupport.h"
#include "UComPort.h"
#include "USerialPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
using Codes = std::vector<int>;
using K = TPortOpenFailure::TKind;
const QString kOpenError = QStringLiteral("Не удалось отрыть COM порт");

// A worker on a fake port that will not answer: one cycle, quick time-outs.
struct TFakeRun {
    std::shared_ptr<TFakeComPort::TScript> Script = std::make_shared<TFakeComPort::TScript>();
    TWorkerRun Run{QStringLiteral("/dev/fake")};

    explicit TFakeRun(int Cycles = 1) {
        Run.Thread().PortMaker = [s = Script] { return std::make_unique<TFakeComPort>(s); };
        Run.Thread().ConfigAttempConnect = Cycles;
        Run.Thread().ConfigAttempQuery = 1;
        Run.Thread().ConfigTimeOutRead = 20;
    }
    // Runs to the end by itself and frees the worker.
    void Finish() {
        Run.Start();
        ASSERT_TRUE(Run.WaitFor(StatusThreadFinished, 1, 5000)) << CodesText(Run.Codes());
        Run.StopAndFree();
    }
};

// A pseudo-terminal whose device node lives while the object does.
struct TPty {
    int Master = -1;
    QString Path;
    TPty() {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        if (Master >= 0 && grantpt(Master) == 0 && unlockpt(Master) == 0)
            Path = QString::fromLocal8Bit(ptsname(Master));
    }
    ~TPty() { Close(); }
    void Close() {
        if (Master >= 0) ::close(Master);
        Master = -1;
    }
};
} // namespace

TEST(Port, OpenErrorTellsTheReason) {
    struct Case {
        TPortOpenFailure Failure;
        QString Expected;
    };
    const auto failure = [](K kind, const QString& group = QString(), bool notYet = false,
                            const QString& message = QString()) {
        TPortOpenFailure f;
        f.Kind = kind;
        f.Group = group;
        f.GroupNotYetActive = notYet;
        f.SystemMessage = message;
        return f;
    };
    const Case cases[] = {
        {failure(K::Permission, QStringLiteral("dialout")),
         kOpenError + " (нет доступа: устройство принадлежит группе dialout; выполните «sudo "
                      "usermod -aG dialout $USER» и войдите в систему заново)"},
        {failure(K::Permission, QStringLiteral("uucp"), true),
         kOpenError + " (нет доступа: вы уже в группе uucp, но это действует только после "
                      "нового входа в систему)"},
        {failure(K::Permission), kOpenError + " (нет прав на чтение и запись устройства)"},
        {failure(K::Busy),
         kOpenError + " (порт занят другой программой, например ModemManager; закройте её)"},
        {failure(K::NotFound), kOpenError + " (устройство не найдено; подключён ли адаптер?)"},
        {failure(K::Other, {}, false, QStringLiteral("Input/output error")),
         kOpenError + " (Input/output error)"},
        {failure(K::Other), kOpenError},
    };
    for (const Case& c : cases) {
        TFakeRun fake;
        fake.Script->OpenFails = true;
        fake.Script->Failure = c.Failure;
        fake.Finish();
        EXPECT_EQ(fake.Run.Codes(), (Codes{61, 131, 62, 63})) << CodesText(fake.Run.Codes());
        const TDiagnosticResult* error = fake.Run.Find(StatusComOpenError);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->ErrorStr, c.Expected);
    }
}

// Paths that lead to no port: the run reports why and leaves what is there alone.
TEST(Port, PathsThatAreNoPort) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // Unplugged between the listing and the opening: the device is gone, its link is left.
    const QString gone = dir.filePath(QStringLiteral("ttyUSB0"));
    const QString vanished = dir.filePath(QStringLiteral("usb-FTDI_FT232R-if00-port0"));
    {
        QFile node(gone);
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(gone, vanished));
    ASSERT_TRUE(QFile::remove(gone));
    const QString notFound = kOpenError + " (устройство не найдено; подключён ли адаптер?)";
    const struct {
        QString Device;
        QString Expected;
    } cases[] = {
        {dir.path(), kOpenError + " (это папка, а не последовательный порт)"},
        {file, kOpenError + " (это файл, а не последовательный порт)"},
        {QStringLiteral("/dev/orvalis-no-such-port"), notFound},
        {dir.filePath(QStringLiteral("USB адаптер с пробелами")), notFound},
        {vanished, notFound},
    };
    for (const auto& c : cases) {
        TWorkerRun run(c.Device);
        run.Thread().ConfigAttempConnect = 1;
        run.Start();
        ASSERT_TRUE(run.WaitFor(StatusThreadFinished, 1, 5000)) << c.Device.toStdString();
        EXPECT_EQ(run.Codes(), (Codes{61, 131, 62})) << CodesText(run.Codes());
        const TDiagnosticResult* error = run.Find(StatusComOpenError);
        ASSERT_NE(error, nullptr) << c.Device.toStdString();
        EXPECT_EQ(error->ErrorStr, c.Expected) << c.Device.toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
        (QStringList{QStringLiteral("notes.txt"), QStringLiteral("usb-FTDI_FT232R-if00-port0")}));
}

// A device reached through a name with blanks opens; the same device held by another port is
// busy; a pseudo-terminal reports the speed it was set to and has no low-latency mode.
TEST(Port, RealDeviceBehindABlankNameAndBusy) {
    TPty pty;
    ASSERT_FALSE(pty.Path.isEmpty());
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("by id/usb адаптер"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("by id"))));
    ASSERT_TRUE(QFile::link(pty.Path, link));

    TComPort port;
    ASSERT_TRUE(port.Open(link));
    ASSERT_TRUE(port.Configure(10400));
    EXPECT_EQ(port.DriverSpeed(), 10400);
    ASSERT_TRUE(port.SetSpeed(160));
    EXPECT_EQ(port.DriverSpeed(), 160);
    QString reason;
    EXPECT_EQ(port.RequestLowLatency(&reason), IComPort::TLowLatency::NotOffered);

    TComPort second;
    TPortOpenFailure failure;
    EXPECT_FALSE(second.Open(link, &failure));
    EXPECT_EQ(failure.Kind, K::Busy) << failure.SystemMessage.toStdString();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(port.IsOpen()); // the first holder keeps it
}

// Chips that cannot make 160 baud may set another speed without refusing: the speed the
// driver reports decides between the wake-up byte and a break of the same length.
TEST(Port, WakeUpFollowsTheSpeedTheDriverReports) {
    struct Case {
        int32_t Reported;
        bool Break;
    };
    for (const Case& c : {Case{160, false}, Case{159, false}, Case{300, true}, Case{9600, true}}) {
        TFakeRun fake;
        fake.Script->Reported[160] = c.Reported;
        fake.Finish();
        EXPECT_EQ(fake.Run.Codes(), (Codes{61, 31, 30, 132, 51, 62, 63}))
            << CodesText(fake.Run.Codes());
        const QStringList& calls = fake.Script->Calls;
        const qsizetype wakeByte = calls.indexOf(QStringLiteral("write F0"));
        EXPECT_EQ(calls.contains(QStringLiteral("break on")), c.Break) << c.Reported;
        EXPECT_EQ(wakeByte < 0, c.Break) << c.Reported;
        // Either way the first request goes out at the speed of the connection.
        const qsizetype request = calls.indexOf(QStringLiteral("write 81 10 F1 81 03"));
        ASSERT_GT(request, 0) << calls.join(", ").toStdString();
        QString speed;
        for (qsizetype i = 0; i < request; ++i)
            if (calls[i].startsWith(QStringLiteral("speed "))) speed = calls[i];
        EXPECT_EQ(speed, QStringLiteral("speed 10400")) << calls.join(", ").toStdString();
    }
}

// A refused low-latency mode is a remark in the status log, once a run; a device without such
// a mode says nothing.
TEST(Port, RefusedLowLatencyIsNotedOnce) {
    TFakeRun refused(3);
    refused.Script->LowLatency = IComPort::TLowLatency::Refused;
    refused.Script->LowLatencyReason = QStringLiteral("Operation not permitted");
    refused.Finish();
    EXPECT_EQ(refused.Run.Count(StatusComOpened), 3);
    EXPECT_EQ(refused.Run.Count(StatusPortNote), 1) << CodesText(refused.Run.Codes());
    EXPECT_EQ(refused.Run.Codes()[2], StatusPortNote) << CodesText(refused.Run.Codes());
    EXPECT_EQ(refused.Run.Find(StatusPortNote)->ErrorStr,
              QStringLiteral("Драйвер порта не включил режим низкой задержки (Operation not "
                             "permitted): ответы могут приходить с опозданием"));

    for (IComPort::TLowLatency mode :
         {IComPort::TLowLatency::On, IComPort::TLowLatency::NotOffered}) {
        TFakeRun quiet;
        quiet.Script->LowLatency = mode;
        quiet.Finish();
        EXPECT_EQ(quiet.Run.Count(StatusPortNote), 0);
    }
}

// Old-style ports whose driver found no chip say so in their port type; USB adapters and
// pseudo-terminals have none.
TEST(Port, LegacyPortsWithoutHardware) {
    QTemporaryDir sys;
    const auto port = [&](const char* name, const QByteArray& type) {
        const QString folder = sys.filePath(QStringLiteral("class/tty/") + name);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(folder + QStringLiteral("/type"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(type);
    };
    port("ttyS0", "4\n");
    port("ttyS7", "0\n");
    ASSERT_TRUE(QDir().mkpath(sys.filePath(QStringLiteral("class/tty/ttyUSB0"))));
    EXPECT_FALSE(SerialPortWithoutHardware(QStringLiteral("/dev/ttyS0"), sys.path()));
    EXPECT_TRUE(SerialPortWithoutHardware(QStringLiteral("/dev/ttyS7"), sys.path()));
    EXPECT_FALSE(SerialPortWithoutHardware(QStringLiteral("/dev/ttyUSB0"), sys.path()));
    EXPECT_FALSE(SerialPortWithoutHardware(QStringLiteral("/dev/pts/3"), sys.path()));
}
