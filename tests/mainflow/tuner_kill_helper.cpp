// A tuner without its window on a live drive until it is killed: the main flow on the program
// folder of ORVALIS_HOME, started as the window starts it, a live sample every few milliseconds
// in points all over the grid, every sample kept. It prints the current session's base path.
// With --undo it also clears the learning once and then undoes and redoes that without pause.
#include "FakeMainWindow.h"
#include "MainFlowProbe.h"
#include "UMainFlow.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TFakeMainWindow window;
    window.Answers = {true, true, true}; // continue a session found at start
    std::unique_ptr<TMainFlow> flow =
        TMainFlowMaker::FromProgramFolder(QRect(0, 0, 784, 582)).Make(window);
    flow->Startup();
    TMainFlowProbe in = Inside(*flow);
    in.Sessions.WaitForOpen();
    in.State.GetSettings().Control =
        TSettingsControl{false, false, false, false, false, false, false, false, false};
    std::printf("session %s\n", qPrintable(in.State.GetSettings().Session.LastName));
    std::fflush(stdout);

    int n = 0;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        TDiagnosticResult r;
        r.Status = StatusNewData;
        r.Data.Content[0] = 0x61;
        r.Data.Content[12] = static_cast<uint8_t>(n * 7 % 90);   // throttle
        r.Data.Content[13] = static_cast<uint8_t>(20 + n % 100); // RPM / 40
        ++n;
        in.Diagnostic.ReadMessage(r);
    });
    drive.start(2);

    int edits = 0;
    QTimer undo;
    QObject::connect(&undo, &QTimer::timeout, [&] {
        if (edits == 0) {
            window.Answers = {true};
            flow->Edit().ClearAllLearning();
        } else if (edits % 2 == 1) {
            flow->Edit().Undo();
        } else {
            flow->Edit().Redo();
        }
        ++edits;
    });
    if (argc > 1 && qstrcmp(argv[1], "--undo") == 0) undo.start(3);
    return QCoreApplication::exec();
}
