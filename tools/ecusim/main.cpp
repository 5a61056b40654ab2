/*
 * Runs the simulator from the command line: reads the options, writes the requested files, serves
 * the ECU and perhaps the wideband controller, then sleeps until a stop signal and takes
 * everything down. The wideband reads the ECU server's model time from its own thread, so it is
 * started after that server and stopped before it. When serving, standard output carries just the
 * device path, for a script to read; messages go to standard error. The exit code is 2 for a bad
 * command line and 1 for a failure after it.
 */
#include "EcuSimArgs.h"
#include "EcuWidebandServer.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void NoOp(int) {}

// A link is only ever replaced when it is a link: a real file in the way is left alone.
bool MakeLink(const std::string& target, const std::string& link, std::string& error) {
    // lstat looks at the link itself. stat would follow it, so a link left over from a device that
    // is gone would seem not to exist, and symlink would then fail on it.
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = link + " exists and is not a symbolic link";
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        error = "cannot create " + link;
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    // Signals are taken by sigwait below; no thread gets them asynchronously. A shell starts
    // background jobs with Ctrl-C ignored, and an ignored signal never reaches sigwait.
    struct sigaction action {};
    // Any handler will do, as its place is only to replace an inherited "ignore"; the signals are
    // blocked below and picked up by sigwait.
    action.sa_handler = NoOp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must come before the servers start their threads: a new thread inherits the mask, and an
    // unblocked one could take the signal in place of sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TEcuSimArgs args;
    std::string error;
    if (!ParseEcuSimArgs(std::vector<std::string>(argv + 1, argv + argc), args, &error)) {
        std::fprintf(stderr, "orvalis-ecusim: %s\n%s", error.c_str(), EcuSimUsage());
        return 2;
    }
    if (args.Help) {
        std::fputs(EcuSimUsage(), stdout);
        return 0;
    }

    TEcuPtyServer server(args.Sim);
    // Both files are written before the device opens, so they are complete by the time its path is
    // printed.
    if (!args.TruthCte.empty()) {
        QString why;
        if (!server.Model().WriteTruthCte(QString::fromStdString(args.TruthCte), &why)) {
            std::fprintf(stderr, "orvalis-ecusim: cannot write %s: %s\n", args.TruthCte.c_str(),
                         why.toLocal8Bit().constData());
            return 1;
        }
    }
    if (!args.Firmware.empty()) {
        QString why;
        if (!server.Model().WriteFirmwareImage(QString::fromStdString(args.Firmware), &why)) {
            std::fprintf(stderr, "orvalis-ecusim: cannot write %s: %s\n", args.Firmware.c_str(),
                         why.toLocal8Bit().constData());
            return 1;
        }
    }
    if (!server.Open(&error) || !server.Start()) {
        std::fprintf(stderr, "orvalis-ecusim: cannot open a pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    if (!args.Link.empty() && !MakeLink(server.DevicePath(), args.Link, error)) {
        std::fprintf(stderr, "orvalis-ecusim: %s\n", error.c_str());
        server.Stop();
        return 1;
    }
    std::unique_ptr<TEcuWidebandServer> wideband;
    if (!args.WidebandLink.empty()) {
        wideband = std::make_unique<TEcuWidebandServer>(args.Wideband, EcuSensorLambda(server));
        // The order matters: Open creates the device path that MakeLink needs, and each step runs
        // only if the one before succeeded.
        if (!wideband->Open(&error) || !wideband->Start() ||
            !MakeLink(wideband->DevicePath(), args.WidebandLink, error)) {
            std::fprintf(stderr, "orvalis-ecusim: wideband: %s\n", error.c_str());
            // Destroying the wideband joins its thread, which still asks the ECU server for the
            // time, so this precedes server.Stop().
            wideband.reset();
            server.Stop();
            if (!args.Link.empty()) ::unlink(args.Link.c_str());
            return 1;
        }
        std::fprintf(stderr, "orvalis-ecusim: wideband controller (%s) on %s\n",
                     WidebandProtocolName(args.Wideband.Protocol).toLatin1().constData(),
                     wideband->DevicePath().c_str());
    }
    // Printed after the links are made, so a script that waits for this line can use them at once.
    std::printf("%s\n", server.DevicePath().c_str());
    // Into a pipe standard output is buffered in full; without the flush the reader would get the
    // path only at exit.
    std::fflush(stdout);
    std::fprintf(stderr, "orvalis-ecusim: serving %s; Ctrl-C ends\n", server.DevicePath().c_str());

    int received = 0;
    // Which signal came makes no difference, so received is not looked at.
    sigwait(&stopSignals, &received);
    if (wideband) {
        wideband->Stop();
        ::unlink(args.WidebandLink.c_str());
    }
    server.Stop();
    if (!args.Link.empty()) ::unlink(args.Link.c_str());
    // Taken after Stop, so that the counts cover the whole run.
    const TEcuSimStats stats = server.Stats();
    std::fprintf(stderr,
                 "orvalis-ecusim: %llu requests, %llu answers (%llu live data), %llu wake-ups, "
                 "%llu bad frames\n",
                 static_cast<unsigned long long>(stats.Requests),
                 static_cast<unsigned long long>(stats.Answers),
                 static_cast<unsigned long long>(stats.DataAnswers),
                 static_cast<unsigned long long>(stats.WakeUps),
                 static_cast<unsigned long long>(stats.BadFrames));
    return 0;
}
