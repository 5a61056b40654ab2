/*
 * Keeps the active CTP program, the point list, the settings and the two logs together, and takes
 * each log item through them. An item is parsed against the active program, checked by the study,
 * filed under its point and counted; a live item then also sets the status line and reaches the
 * logs. The program sits in one of two slots, default or imported, and a flag selects between
 * them. Starting a general log first closes the running one.
 */
#include "UTunerState.h"

#include "UFuncOther.h"

#include <QFile>
#include <QFileInfo>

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

// Falls back to the default program when the flag is set but the imported slot is empty, so a null
// import never gets dereferenced here.
TObjCtpProgram& TTunerState::GetActiveCtpProgram() {
    return CtpProgramImported && ImportedCtpProgram ? *ImportedCtpProgram : *DefaultCtpProgram;
}

const TObjCtpProgram& TTunerState::GetActiveCtpProgram() const {
    return CtpProgramImported && ImportedCtpProgram ? *ImportedCtpProgram : *DefaultCtpProgram;
}

// Fills one slot and leaves the other program as it was. The program that was in the filled slot
// is destroyed, so a reference taken earlier from GetActiveCtpProgram to that program must not be
// used afterwards.
void TTunerState::UseModel(std::unique_ptr<TObjCtpProgram> Model, bool Imported) {
    if (Imported)
        ImportedCtpProgram = std::move(Model);
    else
        DefaultCtpProgram = std::move(Model);
    CtpProgramImported = Imported;
}

void TTunerState::UseImportedProgram(std::unique_ptr<TObjCtpProgram> Program) {
    UseModel(std::move(Program), true);
    // Must follow UseModel: only then does GetActiveCtpProgram return the new program for the list
    // to take over.
    RtList->ImportCtpProgram(GetActiveCtpProgram());
}

std::unique_ptr<TObjRtList> TTunerState::UseSessionModel(std::unique_ptr<TObjCtpProgram> Model,
                                                         std::unique_ptr<TObjRtList> Points) {
    // Read before the move, since Model is null once UseModel has taken it. A model without a
    // ProgName goes to the default slot.
    const bool imported = !Model->ProgName.isEmpty();
    UseModel(std::move(Model), imported);
    // The list itself stays: the grid model holds it by reference.
    std::swap(*RtList, *Points);
    // After the swap Points holds the former contents of the list, which pass to the caller.
    return Points;
}

QString TTunerState::GetSessionName() const {
    return QFileInfo(Settings->Session.LastName).fileName();
}

void TTunerState::ProcessLogItem(TObjLogItem& LogItem, TObjStudy& Study, const TSampleRoad& Road) {
    const TObjCtpProgram& program = GetActiveCtpProgram();
    const TSettingsControl& control = Road.Control ? *Road.Control : Settings->Control;
    TObjStudy::ReadMessageParseRT(LogItem, program);
    Study.ReadMessageCheckStudy(LogItem, program, Settings->Study, control);
    // The point number is taken from the item only after the parse and the study check have worked
    // on it.
    TObjRt& rt = (Road.Replay ? *Road.Replay : *RtList).GetByNum(LogItem.AdditRtNum);
    rt.AddLogItem(LogItem);
    rt.Counts.Count(LogItem, control);
    // A replay fills its own list and stops here, so it touches neither the status line nor the
    // logs.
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
    // Comes before the AutoSave test, so a running log is closed even when no new one is started.
    StopGeneralLog();
    if (!Force && !Settings->Log.AutoSave) return;
    QString base = IncludeTrailing(Settings->Pathes.LogDir) + CleanFileNamePart(GetSessionName());
    if (QFileInfo::exists(base + QStringLiteral(".log"))) {
        // Finds the first free suffix: with base.log and base-1.log present, n stops at 2 and the
        // log becomes base-2.log.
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
    // Both values are copied out because the log object is destroyed before its file is looked at;
    // a log that took no entries leaves no file behind.
    const bool keep = GeneralLog->IsNoEmpty;
    const QString name = GeneralLog->FileName;
    GeneralLog.reset();
    if (!keep && QFileInfo::exists(name)) QFile::remove(name);
}
