// `orvalis-cli diag` as a user runs it: the built program against the simulated ECU.
#include "LinkTestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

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
