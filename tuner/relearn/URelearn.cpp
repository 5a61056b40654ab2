#include "URelearn.h"

#include "USessionKeys.h"

#include <QFileInfo>

namespace {
std::unique_ptr<TObjFileLogImport> ReadLog(const QString& name, int format, int preferred,
                                           TLogReadWatch* watch, ILogSampleSink* judge) {
    if (name.endsWith(SessionLogExt(), Qt::CaseInsensitive))
        return std::make_unique<TObjFileLogImport>(name, true, 2, watch, judge);
    const int first = format != 0 ? format : (preferred == 1 ? 1 : 2);
    // A layout that fails has judged nothing: no line of it was read as a sample.
    auto log = std::make_unique<TObjFileLogImport>(name, false, first, watch, judge);
    if (format != 0 || (log->IsLoaded && log->IsParsed) || watch->Cancel) return log;
    // The other layout; when that fails too, the first error tells more.
    auto other = std::make_unique<TObjFileLogImport>(name, false, first == 1 ? 2 : 1, watch, judge);
    return other->IsLoaded && other->IsParsed ? std::move(other) : std::move(log);
}
} // namespace

TRelearn::TRelearn(TTunerState& State, const QString& FileName, int Format)
    : State(State), FileName(FileName), FileSize(QFileInfo(FileName).size()),
      Work(std::make_unique<TObjRtList>(State.GetRtList())),
      Judge(std::make_unique<TRelearnJudge>(State, *Work, FileName)) {
    Outcome.FileName = QFileInfo(FileName).fileName();
    const int preferred = State.GetSettings().Log.Format;
    Reading = std::async(std::launch::async, [this, FileName, Format, preferred] {
        return ReadLog(FileName, Format, preferred, &Watch, Judge.get());
    });
}

TRelearn::~TRelearn() {
    Watch.Cancel = true;
    if (Reading.valid()) Reading.wait();
}

void TRelearn::Drop() {
    Watch.Cancel = true;
    // The worker stops at its next piece.
    if (Reading.valid()) Reading.wait();
    Disposal.Dispose(std::move(Judge));
    Disposal.Dispose(std::move(Work));
}

void TRelearn::Cancel() {
    if (Phase == TPhase::Done) return;
    Outcome.Cancelled = true;
    Drop();
    Phase = TPhase::Done;
}

double TRelearn::Progress() const {
    if (Phase == TPhase::Done) return 1.0;
    return FileSize > 0 ? std::min<double>(1.0, double(Watch.Bytes) / double(FileSize)) : 0.0;
}

bool TRelearn::Step(int BudgetMs) {
    if (Phase != TPhase::Reading) return false;
    try {
        // Half the budget at most: on a busy machine the wake-up after the wait comes late.
        if (Reading.wait_for(std::chrono::milliseconds(std::max(0, BudgetMs / 2))) !=
            std::future_status::ready)
            return true;
        Finish(Reading.get());
    } catch (const std::bad_alloc&) {
        // A log too large for the memory left: nothing is learned, the points stay.
        Drop();
        Outcome.Error = QStringLiteral("Недостаточно памяти");
        Phase = TPhase::Done;
    }
    return false;
}

void TRelearn::Finish(std::unique_ptr<TObjFileLogImport> Log) {
    Phase = TPhase::Done;
    Outcome.SessionLog = Log->SessionLog;
    if (!Log->IsLoaded || !Log->IsParsed) {
        Outcome.Error = Log->GetError();
        Drop();
        return;
    }
    Outcome.LayoutName = Log->GetLayoutName();
    Outcome.BadLines = Log->GetCountErrorImported();
    Outcome.Unjudged = Judge->Unjudged();
    const TRtCounts& counts = Judge->Counts();
    Outcome.Finished = true;
    Outcome.Read = counts.Seen;
    Outcome.Kept = counts.Kept;
    Outcome.Refused = counts.Seen - counts.Kept;
    Outcome.Reasons = RtFailuresByFrequency(counts);
    if (Outcome.Reasons.size() > 3) Outcome.Reasons.resize(3);
    Disposal.Dispose(std::move(Judge));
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
