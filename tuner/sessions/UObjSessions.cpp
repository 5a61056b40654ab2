/*
 * Keeps a learning session on disk as a pair of files, configuration and log, and switches the
 * tuner from one session to another. A save gathers its data on the calling thread, hands a job to
 * the saver and has its outcome booked in SaveDone. An opening reads the files on a worker thread,
 * and WaitForOpen then puts the result in, called by a polling timer or by a caller ready to
 * block. Both work with the base name in the settings and the log writer held by the tuner's
 * state. A save must be booked before the writer it began with is replaced, hence the repeated
 * waits on the saver.
 */
#include "UObjSessions.h"

#include "IniFile.h"
#include "NumberFormat.h"
#include "UFuncOther.h"
#include "UGridGeometry.h"
#include "USessionCounts.h"
#include "USessionKeys.h"
#include "USessionRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// The reader's samples, a hundred bytes each, are freed once packed into the points; the
// allocator keeps such small blocks for reuse unless told to give the pages back.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

const QString kIniExt = SessionConfigExt();
const QString kLogExt = SessionLogExt();
const QChar kQuote = u'"';

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

void RemoveIfExists(const QString& path) {
    if (QFileInfo::exists(path)) QFile::remove(path);
}

QString FileNamePart(const QString& path) {
    return QFileInfo(path).fileName();
}
} // namespace

const QString TObjSessions::kKeptLogSuffix = QStringLiteral(".orig");

// Accepts a file name or a bare base alike: "a.log.sess" and "a.ini.sess" both give "a", and "a"
// comes back unchanged. The extensions are removed wherever they occur in the path, not just at
// its end.
QString SessionBaseOf(QString path) {
    path.remove(kIniExt);
    path.remove(kLogExt);
    return path;
}

TObjSessions::TObjSessions(TTunerState& State, ISessionView& View)
    : Now([] { return NowText(); }), State(State), View(View),
      Saver([this](TSessionSaveJob& Job, const TSessionSaveOutcome& Outcome) {
          SaveDone(Job, Outcome);
      }) {
    OpenTimer.setInterval(20);
    // The timer calls WaitForOpen only when the reading is ready, so the event loop does not block
    // on the worker here.
    QObject::connect(&OpenTimer, &QTimer::timeout, [this] {
        if (OpenReadDone()) WaitForOpen();
    });
}

TObjSessions::~TObjSessions() {
    // The outcome of a save reaches SaveDone through the captured this, so it has to arrive while
    // the members still exist.
    Saver.Wait();
}

QString TObjSessions::MakeSessionStamp() const {
    return CleanFileNamePart(Now());
}

QString TObjSessions::ProposedBase() const {
    return IncludeTrailing(State.GetSettings().Pathes.SessionDir) + MakeSessionStamp();
}

TSessionConfig TObjSessions::ConfigSnapshot() const {
    const TObjCtpProgram& p = State.GetActiveCtpProgram();
    TSessionConfig c;
    c.ProgName = p.ProgName;
    c.ValueStepRPM = p.ValueStepRPM;
    c.ValueRPM = p.ValueRPM;
    c.ValueDros = p.ValueDros;
    c.ValueBCN = p.ValueBCN;
    c.ValuePCN = p.ValuePCN;
    c.Counts = RtCountsOf(State.GetRtList());
    c.Locks = State.GetLocks();
    return c;
}

bool TObjSessions::SaveSessionConfig(const QString& Base, QString* Error) {
    // No session yet: nothing to write, and no stray ".ini.sess" in the working folder.
    if (Base.isEmpty()) return false;
    // A background save may be writing the same configuration with older values; finishing it
    // first keeps it from replacing the newer ones.
    Saver.Wait();
    return WriteSessionConfig(Base, ConfigSnapshot(), Error);
}

bool TObjSessions::SaveSession(QString* Error) {
    bool ok = false;
    // The callback writes to locals of this call by reference. That holds only because the wait
    // below returns after the outcome has been booked.
    StartSave([&ok, Error](bool Ok, const QString& Why) {
        ok = Ok;
        if (!Ok && Error) *Error = Why;
    });
    Saver.Wait();
    return ok;
}

void TObjSessions::SaveSessionInBackground(TSaveDone Done) {
    StartSave(std::move(Done));
}

void TObjSessions::WaitForSave() {
    Saver.Wait();
}

bool TObjSessions::SavePending() const {
    return Saver.Busy();
}

void TObjSessions::StartSave(TSaveDone Done) {
    auto job = std::make_unique<TSessionSaveJob>();
    if (Done) job->Then.push_back(std::move(Done));
    // The base is fixed when the save starts, so a later switch of LastName does not send this job
    // to another session's files.
    job->Base = State.GetSettings().Session.LastName;
    job->Config = ConfigSnapshot();
    if (TObjFileLog* log = State.GetSessionLog()) {
        // The points hold every kept sample, the queued lines included: the whole log is
        // rewritten from them in one replace, so a crash mid-way leaves the previous log whole.
        // The snapshot shares the points' packed samples, so that the points may go on
        // learning, or be cleared, meanwhile.
        std::vector<TSampleStore> stores;
        for (const TObjRt& rt : State.GetRtList().Items)
            if (!rt.LogList.empty()) stores.push_back(rt.LogList);
        TSampleSource samples = SnapshotOf(std::move(stores));
        // With nothing in the log file and no kept samples the job carries the configuration
        // alone. A log that already has content is rewritten even when the points are now empty,
        // so cleared learning also leaves the file.
        if (log->IsNoEmpty || samples.Count > 0) {
            job->HasLog = true;
            job->Writer = log;
            // LogToKeep may name the log of a session that was loaded without becoming the current
            // one. The original is kept only when this job rewrites that very file.
            if (!LogToKeep.isEmpty() && LogToKeep == log->FileName) {
                job->KeepOriginal = LogToKeep;
                job->KeepSuffix = kKeptLogSuffix;
            }
            // Opens a rewrite that SaveDone closes with EndRewrite on the same writer, so the
            // writer must stay alive until the job is booked.
            job->Log = log->BeginRewrite(std::move(samples));
        }
    }
    Saver.Start(std::move(job));
}

void TObjSessions::SaveDone(TSessionSaveJob& Job, const TSessionSaveOutcome& Outcome) {
    // A superseded job has its rewrite ended too, as unsuccessful, so that each BeginRewrite gets
    // its EndRewrite. This comes before the early return for that reason.
    if (Job.HasLog)
        Job.Writer->EndRewrite(Job.Log, !Outcome.Superseded && Outcome.LogOk, Outcome.LogSize);
    if (Outcome.Superseded) return;
    if (!Outcome.KeptCopy.isEmpty()) KeptLogCopy = Outcome.KeptCopy;
    // Kept, or gone meanwhile: nothing left to keep.
    if (!Job.KeepOriginal.isEmpty() && Outcome.LogOk && Job.KeepOriginal == LogToKeep)
        LogToKeep.clear();
    const bool ok = Outcome.ConfigOk && Outcome.LogOk;
    // One job can hold several callbacks, since it also answers for the waiting saves it replaced.
    // Each gets the same outcome.
    for (const TSaveDone& done : Job.Then)
        done(ok, Outcome.Error);
}

QString TObjSessions::LoadReport() const {
    // Counts a cut-off last line as well, although such a line asks for no copy. With one rejected
    // line that was cut and no unlearned ones, the report says 1 and mentions no original log.
    const uint32_t dropped = LoadRejectedLines + LoadUnlearnedLines;
    if (dropped == 0) return QString();
    QString text = QStringLiteral("Строк лога сессии не загружено: %1").arg(dropped);
    if (!KeptLogCopy.isEmpty())
        text += QStringLiteral(", исходный лог сохранен в ") + kQuote + KeptLogCopy + kQuote;
    else if (!LogToKeep.isEmpty())
        text += QStringLiteral(", исходный лог будет сохранен перед записью сессии");
    return text;
}

void TObjSessions::ResetSessionLog() {
    Saver.Wait();
    const QString name = State.GetSettings().Session.LastName + kLogExt;
    // The writer is released before its file is removed, and a new one is opened on the same name.
    // The points are not touched, so the next save writes their samples into the log again.
    State.SetSessionLog(nullptr);
    RemoveIfExists(name);
    OpenSessionLog(State.GetSettings().Session.LastName);
}

void TObjSessions::OpenSessionLog(const QString& Base) {
    Saver.Wait(); // a save under way books its outcome with the writer it began with
    State.SetSessionLog(std::make_unique<TObjFileLog>(Base + kLogExt, true));
}

void TObjSessions::CloseSessionLog() {
    if (!State.GetSessionLog()) return;
    // The last save completes first: the queued lines go into the file it leaves.
    Saver.Wait();
    State.GetSessionLog()->Flush();
    // The name comes from the writer and not from the settings: NewSession has already put the new
    // session's name there when it calls this. Name and flag are read before the writer is
    // destroyed by the next call to SetSessionLog.
    const QString name = State.GetSessionLog()->FileName;
    const bool keep = State.GetSessionLog()->IsNoEmpty;
    State.SetSessionLog(nullptr);
    if (keep) return;
    // A session that never received a sample leaves no files.
    RemoveIfExists(name);
    QString config = name;
    config.replace(kLogExt, kIniExt);
    RemoveIfExists(config);
}

// Replaces the model, points and locks only. LastName and the open log writer stay as they were,
// so a following save still goes to the current session.
TSessionLoad TObjSessions::LoadSession(const QString& Base) {
    // A save under way may be writing these very files.
    Saver.Wait();
    TSessionLoad load = Adopt(ReadSessionFiles(Base, State.GetActiveCtpProgram()), Base);
    if (load.Loaded) View.ModelChanged();
    return load;
}

TSessionLoad TObjSessions::Adopt(TSessionRead Read, const QString& Base) {
    TSessionLoad load;
    if (!Read.Error.isEmpty()) {
        load.Error = Read.Error;
        return load;
    }
    // The outcome of an earlier save may still set KeptLogCopy or clear LogToKeep. It must be
    // booked before both are given their values for the new load.
    Saver.Wait();
    // The learning the session replaces is freed on a worker.
    Disposal.Dispose(
        State.UseSessionModel(std::move(Read.Model), std::move(Read.Points), Read.Locks));
    load.Loaded = true;
    load.LockError = Read.LockError;

    LoadRejectedLines = Read.RejectedLines;
    LoadUnlearnedLines = Read.UnlearnedLines;
    // A cut last line is taken off the rejected ones: 1 rejected and cut with 0 unlearned gives 0,
    // so no copy; 3 rejected, one of them cut, with 2 unlearned gives 4, so the log is marked for
    // keeping. The numbers are unsigned, so the cut line must be among the rejected.
    const uint32_t cut = Read.LastLineCut ? 1 : 0;
    KeptLogCopy.clear();
    LogToKeep = LoadRejectedLines - cut + LoadUnlearnedLines > 0 ? Base + kLogExt : QString();
    return load;
}

void TObjSessions::ContinueLastSession() {
    ContinueLastSessionInBackground();
    // Returns at once when no reading was started because a new session has been made instead.
    WaitForOpen();
}

void TObjSessions::ContinueLastSessionInBackground() {
    const QString last = State.GetSettings().Session.LastName;
    if (!last.isEmpty() && Exists(last + kLogExt) && Exists(last + kIniExt)) {
        // AutoOpen skips the question. A refusal falls through to a new session, just as a missing
        // file or an empty last name does.
        const bool go = State.GetSettings().Session.AutoOpen ||
                        View.AskYesNo(QStringLiteral("Обнаруженна прошлая сессия ") + kQuote +
                                      GetSessionName() + kQuote + u'.' + u'\r' +
                                      QStringLiteral("Открыть и попытаться ее продолжить?"));
        if (go) {
            Saver.Wait();
            StartReading(last, true);
            return;
        }
    }
    StartNewAtStartup(ProposedBase());
}

void TObjSessions::StartNewAtStartup(const QString& proposed) {
    RemoveIfExists(proposed + kIniExt);
    RemoveIfExists(proposed + kLogExt);
    // SaveSession takes its base from LastName, so the name is set before the log is opened and
    // the first save made. That save puts a configuration beside the log from the start.
    State.GetSettings().Session.LastName = proposed;
    OpenSessionLog(proposed);
    SaveSession();
    BecameCurrent();
}

void TObjSessions::StartReading(const QString& Base, bool Continues) {
    OpeningBase = Base;
    OpeningContinues = Continues;
    // The worker gets its own copies of the base and the active model, so this thread may change
    // the tuner's state while the files are read.
    Opening = std::async(std::launch::async, [Base, defaults = State.GetActiveCtpProgram()] {
        TSessionRead read = ReadSessionFiles(Base, defaults);
        ReturnFreedMemory();
        return read;
    });
    OpenTimer.start();
}

void TObjSessions::BecameCurrent(const QString& LockError) {
    QString error;
    // A failure to write the settings is told but does not stop the switch: the session is already
    // in place, and the view still has to hear of it.
    if (!State.GetSettings().SaveLastName(&error))
        View.ShowMessage(QStringLiteral("Не удалось сохранить настройки.\rОшибка: ") + error);
    if (!LockError.isEmpty())
        View.ShowMessage(QStringLiteral("Блокировки точек сессии не загружены, точки не "
                                        "заблокированы.\r") +
                         LockError);
    View.ModelChanged();
}

TFileDialogRequest TObjSessions::SessionDialog(const QString& title, bool mustExist) const {
    TFileDialogRequest r;
    r.Title = title;
    r.FileName = FileNamePart(ProposedBase());
    r.InitialDir = State.GetSettings().Pathes.SessionDir;
    r.Filter = QStringLiteral("Файл сесии (*.ini.sess)");
    r.DefaultExt = QStringLiteral("ini.sess");
    r.FileMustExist = mustExist;
    return r;
}

void TObjSessions::NewSession() {
    // An opening left pending would later put its points over the new session's.
    WaitForOpen();
    const QString chosen =
        View.AskSaveFileName(SessionDialog(QStringLiteral("Файл новой сессии..."), false));
    if (chosen.isEmpty()) return;
    const QString name = SessionBaseOf(chosen);
    if (name == State.GetSettings().Session.LastName) {
        View.ShowMessage(QStringLiteral("Указанна текущая сессия."));
        return;
    }
    if (Exists(name + kIniExt) || Exists(name + kLogExt)) {
        if (!View.AskYesNo(QStringLiteral("Указанная сессия ") + kQuote + FileNamePart(name) +
                           kQuote + QStringLiteral(" будет перезаписанна")))
            return;
    }
    State.GetSettings().Session.LastName = name;
    // The old log is closed before the points are emptied and the new writer opened, so its queued
    // lines end up in the old session's file.
    CloseSessionLog();
    // CloseSessionLog returns without waiting when no log is open, so the saver is waited for here
    // before files are deleted.
    Saver.Wait();
    RemoveIfExists(name + kIniExt);
    RemoveIfExists(name + kLogExt);
    State.StartEmpty();
    OpenSessionLog(name);
    SaveSession();
    BecameCurrent();
}

void TObjSessions::OpenSession() {
    // One session opens at a time.
    if (OpenPending()) return;
    const QString chosen =
        View.AskOpenFileName(SessionDialog(QStringLiteral("Открыть сессию..."), true));
    if (chosen.isEmpty()) return;
    const QString name = SessionBaseOf(chosen);
    if (name == State.GetSettings().Session.LastName) {
        View.ShowMessage(QStringLiteral("Указанна текущая сессия."));
        return;
    }
    if (!Exists(name + kIniExt) || !Exists(name + kLogExt)) {
        View.ShowMessage(
            QStringLiteral("Указанная сессия поврежденна.\rОтсутстувет файл конфигурации сессии"));
        return;
    }
    // A million samples take a while to read: the window goes on meanwhile, and live samples
    // still reach the session open now.
    StartReading(name, false);
}

bool TObjSessions::OpenPending() const {
    return Opening.valid();
}

bool TObjSessions::OpenReadDone() const {
    // Validity is tested first because waiting on a future without a shared state is undefined.
    // The zero timeout makes this a poll.
    return Opening.valid() &&
           Opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void TObjSessions::WaitForOpen() {
    if (!Opening.valid()) return;
    OpenTimer.stop();
    // The flag is cleared before anything else is called, and get() below empties the future, so
    // neither StartupLoading nor OpenPending reports this opening any longer while the view is
    // told.
    const bool continues = std::exchange(OpeningContinues, false);
    const TSessionLoad load = Adopt(Opening.get(), OpeningBase);
    if (continues && load.Loaded) {
        OpenSessionLog(OpeningBase);
        BecameCurrent(load.LockError);
    } else if (continues) {
        // The name is made once and passed on: it holds the current time, so a second call could
        // differ from the one in the message.
        const QString proposed = ProposedBase();
        View.ShowMessage(QStringLiteral("Не удалось загрузить прошлую сессию.\rОшибка: ") +
                         load.Error + u'\r' + QStringLiteral("Начата новая сессия ") + kQuote +
                         proposed + kQuote);
        StartNewAtStartup(proposed);
    } else if (load.Loaded) {
        // The new points are already in, but the writer and LastName still belong to the previous
        // session. Its queued lines are flushed to its own log before both are switched. On a
        // failed read Adopt changes nothing, and the previous session simply goes on.
        CloseSessionLog();
        State.GetSettings().Session.LastName = OpeningBase;
        OpenSessionLog(OpeningBase);
        BecameCurrent(load.LockError);
    } else {
        View.ShowMessage(QStringLiteral("Не удалось открыть указанную сессию.\r") + load.Error);
    }
    // Called after success and failure alike, once the session state has settled.
    if (Opened) Opened();
}

void TObjSessions::CleanupFolders() {
    // The temporary files of a running save would match the pattern below and be deleted under it.
    Saver.Wait();
    const QString dir = IncludeTrailing(State.GetSettings().Pathes.SessionDir);
    // A save cut off by a crash at the moment its new file got its temporary name leaves that
    // file ("BASE.log.sess.Ab12Cd"); the session itself is whole, the leftover only takes room.
    static const QRegularExpression leftover(
        QStringLiteral("^.+\\.(ini|log)\\.sess\\.[A-Za-z0-9]{6}$"));
    // A numbered kept original can look like a leftover: in "BASE.log.sess.orig12" the last part
    // also has six letters and digits. The second test spares such copies.
    for (const QString& file : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (leftover.match(file).hasMatch() && !file.contains(kLogExt + kKeptLogSuffix))
            QFile::remove(dir + file);
    for (const QString& file : ListFiles(dir, QStringLiteral(".sess"), true)) {
        const QString base = dir + SessionBaseOf(file);
        // An empty log is deleted first, so the pair test below finds its session incomplete and
        // removes the configuration too.
        if (Exists(base + kLogExt) && FileSizeOf(base + kLogExt) <= 0)
            QFile::remove(base + kLogExt);
        if (Exists(base + kIniExt) && Exists(base + kLogExt)) continue;
        RemoveIfExists(base + kIniExt);
        RemoveIfExists(base + kLogExt);
    }

    // A limit below the settings window's least value would take the session just saved (or
    // the log just closed) with it.
    const qsizetype sessionLimit = std::max(2, State.GetSettings().Session.MaxCount);
    const qsizetype logLimit = std::max(2, State.GetSettings().Log.MaxCount);
    // The limit is compared with the number of listed files, while a session consists of two. With
    // a limit of 4 and 6 files of three whole sessions, one round removes the oldest pair and the
    // next finds 4 and stops. The folder is listed afresh in each round, and the cap of 1000
    // rounds ends the loop when files cannot be deleted.
    for (int round = 1;; ++round) {
        const QStringList files = ListFiles(dir, QStringLiteral(".sess"), true);
        if (files.size() <= sessionLimit) break;
        const QString oldest = OldestFile(dir, files);
        if (!oldest.isEmpty()) {
            const QString base = dir + SessionBaseOf(oldest);
            RemoveIfExists(base + kIniExt);
            RemoveIfExists(base + kLogExt);
        }
        if (round >= 1000) {
            View.ShowMessage(
                QStringLiteral("Ошибка очистки папки с сессиями. Очистите ее вручную пожалуйста"));
            break;
        }
    }

    const QString logDir = IncludeTrailing(State.GetSettings().Pathes.LogDir);
    // Works as the loop above, but a general log is a single file, so each round removes one at
    // most.
    for (int round = 1;; ++round) {
        const QStringList files = ListFiles(logDir, QStringLiteral(".log"), true);
        if (files.size() <= logLimit) break;
        const QString oldest = OldestFile(logDir, files);
        if (!oldest.isEmpty()) QFile::remove(logDir + oldest);
        if (round >= 1000) {
            View.ShowMessage(
                QStringLiteral("Ошибка очистки папки с логами. Очистите ее вручную пожалуйста"));
            break;
        }
    }
}
