#include "URelearnRunner.h"

TRelearnRunner::TRelearnRunner(IMainWindow& Window, std::function<void(TRelearn&)> Finished)
    : Window(Window), Finished(std::move(Finished)) {
    Timer.setInterval(0);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Slice(); });
}

void TRelearnRunner::Start(std::unique_ptr<TRelearn> NewRun, const QString& FileName) {
    Run = std::move(NewRun);
    Caption = QStringLiteral("Обучение по логу ") + FileName;
    Window.ShowRelearnProgress({true, Caption, 0});
    Timer.start();
}

void TRelearnRunner::Cancel() {
    if (Run) Run->Cancel();
}

void TRelearnRunner::Abort() {
    Timer.stop();
    if (!Run) return;
    Run->Cancel();
    Run.reset();
    Window.ShowRelearnProgress({});
}

void TRelearnRunner::Slice() {
    if (!Run) {
        Timer.stop();
        return;
    }
    // A slice short enough for the window to stay responsive between two.
    if (Run->Step(50)) {
        Window.ShowRelearnProgress({true, Caption, static_cast<int>(Run->Progress() * 1000)});
        return;
    }
    Timer.stop();
    const std::unique_ptr<TRelearn> done = std::move(Run);
    Window.ShowRelearnProgress({});
    Finished(*done);
}
