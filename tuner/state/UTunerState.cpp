#include "UTunerState.h"

#include "UFuncOther.h"
#include "UGridGeometry.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

QString CleanFileNamePart(QString text) {
    text.replace(u' ', u'-');
    text.replace(u'/', u'_');
    text.replace(u'.', u'_');
    text.replace(u':', u'_');
    return text;
}

TTunerState::TTunerState(std::unique_ptr<TObjSettings> settings)
    : Settings(std::move(settings)), DefaultCtpProgram(std::make_unique<TObjCtpProgram>()),
      RtList(std::make_unique<TObjRtList>(*DefaultCtpProgram)) {}

TObjCtpProgram& TTunerState::GetActiveCtpProgram() {
    return CtpProgramImported && ImportedCtpProgram ? *ImportedCtpProgram : *DefaultCtpProgram;
}

const TObjCtpProgram& TTunerState::GetActiveCtpProgram() const {
    return CtpProgramImported && ImportedCtpProgram ? *ImportedCtpProgram : *DefaultCtpProgram;
}

void TTunerState::UseModel(std::unique_ptr<TObjCtpProgram> Model, bool Imported) {
    if (Imported)
        ImportedCtpProgram = std::move(Model);
    else
        DefaultCtpProgram = std::move(Model);
    CtpProgramImported = Imported;
}

TLearningStep::TPoint TTunerState::TakePoint(int RtNum) {
    TObjRt& rt = RtList->Items[static_cast<size_t>(RtNum)];
    TLearningStep::TPoint p;
    p.RtNum = RtNum;
    p.Other = std::move(rt);
    // The same grid node and firmware values, without learning.
    rt = TObjRt();
    rt.RtNum = p.Other.RtNum;
    rt.RtDros = p.Other.RtDros;
    rt.RtRpm = p.Other.RtRpm;
    rt.CtpBcn = p.Other.CtpBcn;
    rt.CtpPcn = p.Other.CtpPcn;
    return p;
}

void TTunerState::UseImportedProgram(std::unique_ptr<TObjCtpProgram> Program) {
    TLearningStep step;
    step.Action = QStringLiteral("импорт прошивки");
    step.SwapsModel = true;
    step.OtherImported = CtpProgramImported;
    step.SwapsLocks = true;
    step.OtherLocks = Locks;
    // The points whose grid node moves are emptied: they go into the step whole.
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            const int n = RtNumOf(i, j);
            const TObjRt& rt = RtList->Items[static_cast<size_t>(n)];
            if (rt.RtDros != Program->ValueDros[static_cast<size_t>(j)] ||
                rt.RtRpm != Program->ValueRPM[static_cast<size_t>(i)]) {
                step.Points.push_back(TakePoint(n));
                Locks.reset(static_cast<size_t>(n));
            }
        }
    step.OtherModel = std::move(ImportedCtpProgram);
    UseModel(std::move(Program), true);
    RtList->ImportCtpProgram(GetActiveCtpProgram());
    step.Regrid = !step.Points.empty();
    if (step.Regrid)
        for (const TObjRt& rt : RtList->Items)
            step.Marks.push_back(TRtMark::Of(rt));
    Record(std::move(step));
}

std::unique_ptr<TObjRtList> TTunerState::UseSessionModel(std::unique_ptr<TObjCtpProgram> Model,
                                                         std::unique_ptr<TObjRtList> Points,
                                                         const TRtLocks& NewLocks) {
    const bool imported = !Model->ProgName.isEmpty();
    UseModel(std::move(Model), imported);
    // The list itself stays: the grid model holds it by reference.
    std::swap(*RtList, *Points);
    Locks = NewLocks;
    Steps.Clear();
    return Points;
}

void TTunerState::StartEmpty() {
    RtList->Clear();
    Locks.reset();
    Steps.Clear();
}

void TTunerState::ClearPoints(const std::vector<int>& RtNums, const QString& Action) {
    TLearningStep step;
    step.Action = Action;
    for (int n : RtNums) {
        if (n < 0 || n >= kRtCount) continue;
        const TObjRt& rt = RtList->Items[static_cast<size_t>(n)];
        if (rt.GetHitCount() == 0 && rt.Counts == TRtCounts{}) continue;
        step.Points.push_back(TakePoint(n));
    }
    if (!step.Points.empty()) Record(std::move(step));
}

void TTunerState::ReplacePoint(int RtNum, TObjRt Point, const QString& Action) {
    if (RtNum < 0 || RtNum >= kRtCount) return;
    TLearningStep step;
    step.Action = Action;
    TLearningStep::TPoint p;
    p.RtNum = RtNum;
    p.Other = std::move(Point);
    TObjRt& rt = RtList->Items[static_cast<size_t>(RtNum)];
    std::swap(rt, p.Other);
    p.Mark = rt.LogList.size();
    p.MarkCounts = rt.Counts;
    step.Points.push_back(std::move(p));
    Record(std::move(step));
}

void TTunerState::ReplacePoints(TObjRtList& Points, const QString& Action) {
    TLearningStep step;
    step.Action = Action;
    step.Points.reserve(kRtCount);
    for (int n = 0; n < kRtCount; ++n) {
        TLearningStep::TPoint p;
        p.RtNum = n;
        TObjRt& rt = RtList->Items[static_cast<size_t>(n)];
        p.Other = std::move(rt);
        rt = std::move(Points.Items[static_cast<size_t>(n)]);
        p.Mark = rt.LogList.size();
        p.MarkCounts = rt.Counts;
        step.Points.push_back(std::move(p));
    }
    Record(std::move(step));
}

void TTunerState::SetLocked(const std::vector<int>& RtNums, bool Locked, const QString& Action) {
    TRtLocks next = Locks;
    for (int n : RtNums)
        if (n >= 0 && n < kRtCount) next.set(static_cast<size_t>(n), Locked);
    if (next == Locks) return;
    TLearningStep step;
    step.Action = Action;
    step.SwapsLocks = true;
    step.OtherLocks = Locks;
    Locks = next;
    Record(std::move(step));
}

void TTunerState::Record(TLearningStep Step) {
    Steps.Record(std::move(Step), static_cast<size_t>(std::max(0, Settings->Session.UndoSamples)));
}

std::vector<TObjLogItem> TTunerState::TakeLaterSamples(TLearningStep& Step) {
    size_t total = Step.Refused.size();
    for (size_t n = 0; n < RtList->Items.size() && n < Step.Marks.size(); ++n)
        total += RtList->Items[n].LogList.size() -
                 std::min(RtList->Items[n].LogList.size(), Step.Marks[n].Items);
    std::vector<TObjLogItem> later;
    later.reserve(total);
    // The refused ones were counted at their points as rejected: that count goes with them.
    for (TObjLogItem& item : Step.Refused) {
        TRtCounts c;
        c.Count(item, Step.RefusedControl);
        TRtCounts& at = RtList->Items[item.AdditRtNum].Counts;
        at.Seen -= std::min(at.Seen, c.Seen);
        at.Locked -= std::min(at.Locked, c.Locked);
        for (size_t k = 0; k < at.Failed.size(); ++k)
            at.Failed[k] -= std::min(at.Failed[k], c.Failed[k]);
        later.push_back(std::move(item));
    }
    Step.Refused.clear();
    for (size_t n = 0; n < RtList->Items.size() && n < Step.Marks.size(); ++n) {
        TObjRt& rt = RtList->Items[n];
        const TRtMark& mark = Step.Marks[n];
        TSampleStore& items = rt.LogList;
        if (items.size() <= mark.Items) continue;
        const auto kept = static_cast<uint32_t>(items.size() - mark.Items);
        items.ForEach(mark.Items, [&later](const TObjLogItem& item) { later.push_back(item); });
        items.Truncate(mark.Items);
        rt.ArrayBCN.resize(std::min(rt.ArrayBCN.size(), mark.Items));
        rt.ArrayKoef.resize(std::min(rt.ArrayKoef.size(), mark.Items));
        rt.HitCount = mark.Hits;
        rt.Spread = mark.Spread;
        rt.Place = mark.Place;
        // A kept sample counted as seen and kept, nothing more; what the point refused since
        // stays counted where it was refused.
        rt.Counts.Seen -= std::min(rt.Counts.Seen, kept);
        rt.Counts.Kept -= std::min(rt.Counts.Kept, kept);
    }
    // In the order they arrived: the time counter, and the order taken where it ties.
    std::vector<std::pair<uint32_t, uint32_t>> order(later.size());
    for (size_t k = 0; k < later.size(); ++k)
        order[k] = {later[k].CounterTime, static_cast<uint32_t>(k)};
    if (std::is_sorted(order.begin(), order.end())) return later;
    std::sort(order.begin(), order.end());
    std::vector<TObjLogItem> sorted;
    sorted.reserve(later.size());
    for (const auto& o : order)
        sorted.push_back(std::move(later[o.second]));
    return sorted;
}

void TTunerState::SwapGrid(TLearningStep& Step) {
    std::vector<TObjLogItem> later = TakeLaterSamples(Step);
    std::swap(ImportedCtpProgram, Step.OtherModel);
    std::swap(CtpProgramImported, Step.OtherImported);
    for (TLearningStep::TPoint& p : Step.Points)
        std::swap(RtList->Items[static_cast<size_t>(p.RtNum)], p.Other);
    RtList->ImportCtpProgram(GetActiveCtpProgram());
    if (Step.SwapsLocks) std::swap(Locks, Step.OtherLocks);
    Step.Marks.clear();
    for (const TObjRt& rt : RtList->Items)
        Step.Marks.push_back(TRtMark::Of(rt));
    const TObjCtpProgram& program = GetActiveCtpProgram();
    Step.RefusedControl = Settings->Control;
    for (TObjLogItem& item : later) {
        TObjStudy::JudgeOnGrid(item, program, Settings->Study, Step.RefusedControl);
        KeepOrCount(item, *RtList, Step.RefusedControl);
        if (!item.AdditIsSave) Step.Refused.push_back(std::move(item));
    }
}

void TTunerState::KeepOrCount(TObjLogItem& LogItem, TObjRtList& Points,
                              const TSettingsControl& Control) {
    TObjRt& rt = Points.GetByNum(LogItem.AdditRtNum);
    if (LogItem.AdditIsSave && Locks[LogItem.AdditRtNum]) {
        LogItem.AdditIsSave = false;
        LogItem.AdditLocked = true;
    }
    rt.AddLogItem(LogItem);
    rt.Counts.Count(LogItem, Control);
}

void TTunerState::Swap(TLearningStep& Step) {
    if (Step.Regrid) {
        SwapGrid(Step);
        return;
    }
    if (Step.SwapsModel) {
        std::swap(ImportedCtpProgram, Step.OtherModel);
        std::swap(CtpProgramImported, Step.OtherImported);
    }
    for (TLearningStep::TPoint& p : Step.Points)
        SwapStepPoint(RtList->Items[static_cast<size_t>(p.RtNum)], p);
    // Every point now sits on the active grid: only the firmware values follow.
    if (Step.SwapsModel) RtList->ImportCtpProgram(GetActiveCtpProgram());
    if (Step.SwapsLocks) std::swap(Locks, Step.OtherLocks);
}

bool TTunerState::Undo() {
    if (!Steps.CanUndo()) return false;
    Swap(Steps.NextUndo());
    Steps.Undone();
    return true;
}

bool TTunerState::Redo() {
    if (!Steps.CanRedo()) return false;
    Swap(Steps.NextRedo());
    Steps.Redone();
    return true;
}

QString TTunerState::GetSessionName() const {
    return QFileInfo(Settings->Session.LastName).fileName();
}

void TTunerState::ProcessLogItem(TObjLogItem& LogItem, TObjStudy& Study, const TSampleRoad& Road) {
    const TObjCtpProgram& program = GetActiveCtpProgram();
    const TSettingsControl& control = Road.Control ? *Road.Control : Settings->Control;
    TObjStudy::ReadMessageParseRT(LogItem, program);
    Study.ReadMessageCheckStudy(LogItem, program, Settings->Study, control);
    KeepOrCount(LogItem, Road.Replay ? *Road.Replay : *RtList, control);
    if (Road.Replay) return;
    StatusLine = StudyStatusLine(LogItem, CtpProgramImported);
    AddSessionLogItem(LogItem);
    AddGeneralLogItem(LogItem);
}

void TTunerState::AddSessionLogItem(const TObjLogItem& LogItem) {
    if (LogItem.AdditIsSave && SessionLog) SessionLog->Add(LogItem, true);
}

void TTunerState::AddGeneralLogItem(const TObjLogItem& LogItem) {
    if (GeneralLog) GeneralLog->Add(LogItem, true);
}

void TTunerState::StartGeneralLog(bool Force) {
    StopGeneralLog();
    if (!Force && !Settings->Log.AutoSave) return;
    QString base = IncludeTrailing(Settings->Pathes.LogDir) + CleanFileNamePart(GetSessionName());
    if (QFileInfo::exists(base + QStringLiteral(".log"))) {
        int n = 1;
        while (QFileInfo::exists(base + u'-' + QString::number(n) + QStringLiteral(".log")))
            ++n;
        base += u'-' + QString::number(n);
    }
    GeneralLog =
        std::make_unique<TObjFileLog>(base + QStringLiteral(".log"), false, &Settings->Log);
}

void TTunerState::StopGeneralLog() {
    if (!GeneralLog) return;
    GeneralLog->Flush();
    const bool keep = GeneralLog->IsNoEmpty;
    const QString name = GeneralLog->FileName;
    GeneralLog.reset();
    if (!keep && QFileInfo::exists(name)) QFile::remove(name);
}
