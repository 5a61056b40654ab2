#pragma once

#include "IMainWindow.h"
#include "URelearn.h"

#include <QTimer>
#include <functional>
#include <memory>

// Runs a re-learning in 50 ms slices from a timer of the window's thread, so the window stays
// responsive; the window shows its progress until it ends. The run's outcome goes to Finished
// after the last slice, with the progress already closed.
class TRelearnRunner {
public:
    TRelearnRunner(IMainWindow& Window, std::function<void(TRelearn&)> Finished);

    bool Running() const { return Run != nullptr; }
    // FileName: the log's name as the progress shows it.
    void Start(std::unique_ptr<TRelearn> Run, const QString& FileName);
    // The next slice ends the run; nothing changes.
    void Cancel();
    // Ends a run at once (the close): nothing changes, nothing is said.
    void Abort();

private:
    IMainWindow& Window;
    std::function<void(TRelearn&)> Finished;
    std::unique_ptr<TRelearn> Run;
    QString Caption;
    QTimer Timer;

    void Slice();
};
