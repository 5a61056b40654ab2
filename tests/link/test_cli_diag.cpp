// `orvalis-cli diag` as a user runs it: the built program against the simulated ECU.
#include "LinkTestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef ORVALIS_CLI_BINARY
namespace {
struct TDiagOutput {
    std::vector<int> Statuses;
    int Samples = 0;
    QJsonObject Points;
};

TDiagOutput ParseJsonLines(const QByteArray& out) {
    TDiagOutput o;
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        const QString kind = e.value(QStringLiteral("event")).toString();
        if (kind == QStringLiteral("status"))
            o.Statuses.push_back(e.value(QStringLiteral("status")).toInt());
        else if (kind == QStringLiteral("sample"))
            ++o.Samples;
        else if (kind == QStringLiteral("points"))
            o.Points = e;
    }
    return o;
}

class CliDiag : public ::testing::Test {
protected:
    QTemporaryDir Home;
    QProcess Cli;

    void Run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVALIS_HOME"), Home.path());
        Cli.setProcessEnvironment(env);
        Cli.start(QStringLiteral(ORVALIS_CLI_BINARY), QStringList{QStringLiteral("diag")} + args);
        ASSERT_TRUE(Cli.waitForStarted(5000));
    }
};

bool EndsWith(const std::vector<int>& all, const std::vector<int>& tail) {
    return all.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), all.rbegin());
}
} // namespace

TEST_F(CliDiag, RunsForTheGivenTimeAndPrintsTheLearnedTables) {
    TSimulatedEcu ecu(QuickEcu());
    const QString log = Home.filePath(QStringLiteral("run.log"));
    Run({"--device", ecu.Device(), "--seconds", "1.5", "--json", "--log", log});
    ASSERT_TRUE(Cli.waitForFinished(15000));
    EXPECT_EQ(Cli.exitCode(), 0) << Cli.readAllStandardError().toStdString();
    const TDiagOutput out = ParseJsonLines(Cli.readAllStandardOutput());
    ASSERT_GE(out.Statuses.size(), 5u);
    EXPECT_EQ(std::vector<int>(out.Statuses.begin(), out.Statuses.begin() + 5),
              (std::vector<int>{61, 31, 30, 32, 33}));
    EXPECT_TRUE(EndsWith(out.Statuses, {53, 52, 51, 62, 63})) << CodesText(out.Statuses);
    EXPECT_GE(out.Samples, 5);
    EXPECT_EQ(out.Points.value(QStringLiteral("samples")).toInt(), out.Samples);
    EXPECT_EQ(out.Points.value(QStringLiteral("points")).toArray().size(), 256);
    EXPECT_GT(QFileInfo(log).size(), 0);
}

TEST_F(CliDiag, CtrlCStopsWithTheStopSequence) {
    TSimulatedEcu ecu(QuickEcu());
    Run({"--device", ecu.Device()});
    QByteArray out;
    ASSERT_TRUE(PumpUntil(
        [&] {
            Cli.waitForReadyRead(10);
            out += Cli.readAllStandardOutput();
            return out.contains("\nsample ");
        },
        10000));
    ::kill(static_cast<pid_t>(Cli.processId()), SIGINT);
    ASSERT_TRUE(Cli.waitForFinished(5000));
    EXPECT_EQ(Cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Cli.exitCode(), 0);
    out += Cli.readAllStandardOutput();
    const QString text = QString::fromUtf8(out);
    const qsizetype closed = text.indexOf(QStringLiteral("\nstatus 53\n"));
    ASSERT_GE(closed, 0) << text.right(600).toStdString();
    EXPECT_LT(closed, text.indexOf(QStringLiteral("\nstatus 52\n")));
    EXPECT_LT(text.indexOf(QStringLiteral("\nstatus 51\n")),
              text.indexOf(QStringLiteral("\nstatus 63\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("] Поток уничтожен")));
    EXPECT_TRUE(text.contains(QStringLiteral("RtNum RtRpm RtDros HitCount GetBcnLog GetPcnLog")));
}

TEST_F(CliDiag, MissingPortGivesUpAndFails) {
    Run({"--device", "/dev/orvalis-no-such-port", "--json"});
    ASSERT_TRUE(Cli.waitForFinished(10000));
    EXPECT_EQ(Cli.exitCode(), 1);
    const TDiagOutput out = ParseJsonLines(Cli.readAllStandardOutput());
    EXPECT_EQ(out.Statuses, (std::vector<int>{61, 131, 71, 131, 71, 131, 62, 63}))
        << CodesText(out.Statuses);
    EXPECT_TRUE(out.Points.isEmpty()); // no table of zeros after the error
}

// Runs where no ECU ever answered fail, say why in Russian and print no table: a device that is
// no serial port, a pseudo-terminal with nobody behind it (stopped by --seconds).
TEST_F(CliDiag, NoAnswerFailsWithoutATable) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString silent = QString::fromLocal8Bit(ptsname(master));
    const struct {
        QString Device;
        const char* Says;
    } cases[] = {
        {QStringLiteral("/dev/null"), "не последовательный порт"},
        {silent, "ЭБУ не ответил"},
    };
    for (const auto& c : cases) {
        Run({"--device", c.Device, "--seconds", "1"});
        ASSERT_TRUE(Cli.waitForFinished(15000));
        const QString out =
            QString::fromUtf8(Cli.readAllStandardOutput() + Cli.readAllStandardError());
        EXPECT_EQ(Cli.exitCode(), 1) << c.Device.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.Says))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("Inappropriate"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("RtNum RtRpm"))) << out.toStdString();
    }
    ::close(master);
}

// The permission branch run for real: a pseudo-terminal owned by a group, opened by the tool
// from a process dropped to an unprivileged user, with and without that group.
TEST_F(CliDiag, PermissionReasonsForAnUnprivilegedUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the device to a group and drop to a user";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    if (setpriv.isEmpty() && runuser.isEmpty())
        GTEST_SKIP() << "neither setpriv nor runuser (util-linux) is installed: the branch for "
                        "a user without the device's group is not run";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    const uid_t user = nobody->pw_uid;
    const gid_t own = nobody->pw_gid; // the user's own group: listed for it
    const group* ownGroup = getgrgid(own);
    ASSERT_NE(ownGroup, nullptr);
    const QString ownName = QString::fromLocal8Bit(ownGroup->gr_name);
    // A group the user is not listed in.
    const group* otherGroup = getgrnam("dialout");
    if (!otherGroup) otherGroup = getgrnam("uucp");
    const gid_t other = otherGroup ? otherGroup->gr_gid : 0;
    const QString otherName = otherGroup ? QString::fromLocal8Bit(otherGroup->gr_name) : QString();
    ASSERT_TRUE(QFile::setPermissions(
        Home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QByteArray slave = ptsname(master);
    // As the user with its groups: Groups empty drops every group but the one given.
    const auto runAs = [&](gid_t Group) {
        QStringList args;
        QString program;
        if (!setpriv.isEmpty()) {
            program = setpriv;
            args << QStringLiteral("--reuid=%1").arg(user)
                 << QStringLiteral("--regid=%1").arg(Group) << QStringLiteral("--clear-groups");
        } else {
            program = runuser;
            args << QStringLiteral("-u") << QString::fromLocal8Bit(nobody->pw_name)
                 << QStringLiteral("-g") << QString::fromLocal8Bit(getgrgid(Group)->gr_name)
                 << QStringLiteral("--");
        }
        args << QStringLiteral(ORVALIS_CLI_BINARY) << QStringLiteral("diag")
             << QStringLiteral("--device") << QString::fromLocal8Bit(slave)
             << QStringLiteral("--seconds") << QStringLiteral("1");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVALIS_HOME"), Home.path());
        env.insert(QStringLiteral("HOME"), Home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Home.path());
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(15000));
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    const QString denied = QStringLiteral("Не удалось отрыть COM порт");

    ASSERT_EQ(::chown(slave.constData(), 0, own), 0);
    ASSERT_EQ(::chmod(slave.constData(), 0660), 0);
    // Listed in the group, but this process runs without it: a new login lets it in.
    const group* daemon = getgrnam("daemon");
    const QString without = runAs(daemon && daemon->gr_gid != own ? daemon->gr_gid : own - 1);
    EXPECT_TRUE(without.contains(QStringLiteral("вы уже в группе ") + ownName +
                                 QStringLiteral(", но это действует только после нового входа")))
        << without.toStdString();
    // With the group the device opens: nothing about access.
    const QString with = runAs(own);
    EXPECT_FALSE(with.contains(denied)) << with.toStdString();
    EXPECT_TRUE(with.contains(QStringLiteral("ЭБУ не ответил"))) << with.toStdString();

    // Not listed in the device's group: how to join it.
    if (otherGroup) {
        ASSERT_EQ(::chown(slave.constData(), 0, other), 0);
        const QString stranger = runAs(own);
        EXPECT_TRUE(stranger.contains(QStringLiteral("устройство принадлежит группе ") + otherName +
                                      QStringLiteral("; выполните «sudo usermod -aG ") + otherName))
            << stranger.toStdString();
    }
    ::close(master);
}

// Whatever this machine has: one entry per device, its text beginning with the device path.
TEST_F(CliDiag, ListPortsGivesEachDeviceWithItsText) {
    Run({"--list-ports", "--json"});
    ASSERT_TRUE(Cli.waitForFinished(10000));
    EXPECT_EQ(Cli.exitCode(), 0);
    const QJsonObject o = QJsonDocument::fromJson(Cli.readAllStandardOutput()).object();
    const QJsonArray ports = o.value(QStringLiteral("ports")).toArray();
    const QJsonArray details = o.value(QStringLiteral("details")).toArray();
    ASSERT_EQ(ports.size(), details.size());
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const QJsonObject d = details[i].toObject();
        EXPECT_EQ(d.value(QStringLiteral("device")), ports[i]);
        EXPECT_TRUE(d.value(QStringLiteral("text")).toString().startsWith(ports[i].toString()));
    }
}

TEST_F(CliDiag, BadArgumentsPrintTheUsage) {
    for (const QStringList& args :
         {QStringList{"--seconds", "-1", "--device", "x"}, QStringList{"--device"},
          QStringList{"--bogus", "--device", "x"}, QStringList{"--list-ports", "--bogus"},
          QStringList{"--list-ports", "--config"}}) {
        Run(args);
        ASSERT_TRUE(Cli.waitForFinished(5000));
        EXPECT_EQ(Cli.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(Cli.readAllStandardError().contains("Usage")) << args.join(' ').toStdString();
    }
}
#endif
