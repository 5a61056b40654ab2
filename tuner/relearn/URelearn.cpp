#include "URelearn.h"

#include "USessionKeys.h"
#include "UWidebandSidecar.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {
std::unique_ptr<TObjFileLogImport> ReadLayout(const QString& name, int format, int preferred,
                                              TLogReadWatch* watch) {
    if (name.endsWith(SessionLogExt(), Qt::CaseInsensitive))
        return std::make_unique<TObjFileLogImport>(name, true, 2, watch);
    const int first = format != 0 ? format : (preferred == 1 ? 1 : 2);
    auto log = std::make_unique<TObjFileLogImport>(name, false, first, watch);
    if (format != 0 || (log->IsLoaded && log->IsParsed) || watch->Cancel) return log;
    // The other layout; when that fails too, the first error tells more.
    auto other = std::make_unique<TObjFileLogImport>(name, false, first == 1 ? 2 : 1, watch);
    return other->IsLoaded && other->IsParsed ? std::move(other) : std::move(log);
}

// The log, and the wideband's readings kept beside it.
std::unique_ptr<TObjFileLogImport> ReadLog(const QString& name, int format, int preferred,
                                           TLogReadWatch* watch) {
    auto log = ReadLayout(name, format, preferred, watch);
    if (log->IsLoaded && log->IsParsed) TWidebandMatcher::ApplyTo(name, log->GetLogList());
    return log;
}
} // namespace

TRelearn::TRelearn(TTunerState& State, const QString& FileName, int Format)
    : State(State), FileName(FileName), FileSize(QFileInfo(FileName).size()),
      Control(State.GetSettings().Control) {
    Outcome.FileName = QFileInfo(FileName).fileName();
    const int preferred = State.GetSettings().Log.Format;
    Reading = std::async(std::launch::async, [this, FileName, Format, preferred] {
        return ReadLog(FileName, Format, preferred, &Watch);
    });
}

TRelearn::~TRelearn() {
    Watch.Cancel = true;
    if (Reading.valid()) Reading.wait();
}

void TRelearn::Cancel() {
    if (Phase == TPhase::Done) return;
    Watch.Cancel = true;
    Outcome.Cancelled = true;
    Disposal.Dispose(std::move(Work));
    Disposal.Dispose(std::move(Log));
    Phase = TPhase::Done;
}

double TRelearn::Progress() const {
    switch (Phase) {
    case TPhase::Reading:
        return FileSize > 0 ? 0.5 * std::min<double>(1.0, double(Watch.Bytes) / FileSize) : 0.0;
    case TPhase::Replaying:
        return Total > 0 ? 0.5 + 0.5 * double(Next) / double(Total) : 0.5;
    case TPhase::Done:
        break;
    }
    return 1.0;
}

bool TRelearn::Step(int BudgetMs) {
    QElapsedTimer clock;
    clock.start();
    try {
        if (Phase == TPhase::Reading) {
            if (Reading.wait_for(std::chrono::milliseconds(std::max(0, BudgetMs))) !=
                std::future_status::ready)
                return true;
            Log = Reading.get();
            StartReplay();
        }
        if (Phase == TPhase::Replaying) {
            // Samples leave the reader's list as they are replayed, so a long log is not held
            // twice, once read and once kept by the points.
            auto& items = Log->GetLogList().Items;
            const TSampleRoad road{&Control, Work.get()};
            while (!items.empty()) {
                for (int k = 0; k < 2048 && !items.empty(); ++k) {
                    TObjLogItem item = items.front();
                    items.pop_front();
                    State.ProcessLogItem(item, Study, road);
                    Outcomes.Count(item, Control);
                    ++Next;
                }
                if (!items.empty() && clock.elapsed() >= BudgetMs) return true;
            }
            Finish();
        }
    } catch (const std::bad_alloc&) {
        // A log too large for the memory left: nothing is learned, the points stay.
        Watch.Cancel = true;
        Log.reset();
        Work.reset();
        Outcome.Error = QStringLiteral("Недостаточно памяти");
        Phase = TPhase::Done;
    }
    return false;
}

void TRelearn::StartReplay() {
    Outcome.SessionLog = Log->SessionLog;
    if (!Log->IsLoaded || !Log->IsParsed) {
        Outcome.Error = Log->GetError();
        Log.reset();
        Phase = TPhase::Done;
        return;
    }
    Outcome.LayoutName = Log->GetLayoutName();
    Outcome.BadLines = Log->GetCountErrorImported();
    // A condition whose inputs the log lacks cannot be judged: it counts as met.
    Control = ControlForLog(State.GetSettings().Control, State.GetSettings().Study,
                            Log->GetCaptionIndex(), &Outcome.Unjudged);
    Work = std::make_unique<TObjRtList>(State.GetRtList());
    Study.Reset();
    Total = Log->GetLogList().Items.size();
    Phase = TPhase::Replaying;
}

void TRelearn::Finish() {
    Phase = TPhase::Done;
    Outcome.Finished = true;
    Outcome.Read = Outcomes.Seen;
    Outcome.Kept = Outcomes.Kept;
    Outcome.Refused = Outcomes.Seen - Outcomes.Kept;
    Outcome.Reasons = RtFailuresByFrequency(Outcomes);
    if (Outcome.Reasons.size() > 3) Outcome.Reasons.resize(3);
    Disposal.Dispose(std::move(Log));
}

const TRelearnResult& TRelearn::Run(const std::function<bool(double)>& OnProgress) {
    do {
        if (OnProgress && !OnProgress(Progress())) {
            Cancel();
            break;
        }
    } while (Step(100));
    return Outcome;
}

bool TRelearn::Commit() {
    if (Committed || !Outcome.Finished || Outcome.Cancelled || !Work) return false;
    // The learning the points held before is kept for an undo; the emptied copy goes.
    State.ReplacePoints(*Work, QStringLiteral("обучение по логу"));
    Disposal.Dispose(std::move(Work));
    Committed = true;
    return true;
}
