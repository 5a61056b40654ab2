#include "USessionSaver.h"

#include "IniFile.h"
#include "NumberFormat.h"
#include "USessionKeys.h"
#include "USessionLocks.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

namespace {
// Copies the log aside (numbered when the name is taken); the copy's name, empty on failure.
QString CopyAside(const QString& log, const QString& suffix, QString* error) {
    QString copy = log + suffix;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = log + suffix + QString::number(n);
    QFile original(log);
    if (!original.copy(copy)) {
        *error = original.errorString();
        return QString();
    }
    return copy;
}
} // namespace

bool WriteSessionConfig(const QString& Base, const TSessionConfig& c, QString* Error) {
    TIniFile ini(Base + SessionConfigExt());
    const QString kSection = SessionSection();
    ini.WriteString(kSection, QStringLiteral("ProgName"), c.ProgName);
    ini.WriteInteger(kSection, QStringLiteral("ValueStepRPM"), c.ValueStepRPM);
    for (int i = 0; i < 16; ++i)
        ini.WriteInteger(kSection, QStringLiteral("ValueRPM.%1").arg(i),
                         c.ValueRPM[static_cast<size_t>(i)]);
    for (int i = 0; i < 16; ++i)
        ini.WriteInteger(kSection, QStringLiteral("ValueDros.%1").arg(i),
                         c.ValueDros[static_cast<size_t>(i)]);
    for (int dros = 0; dros < kGridSize; ++dros)
        for (int rpm = 0; rpm < kGridSize; ++rpm)
            ini.WriteInteger(kSection, SessionBcnKey(dros, rpm),
                             c.ValueBCN[static_cast<size_t>(CtpTableIndex(rpm, dros))]);
    for (int dros = 0; dros < kGridSize; ++dros)
        for (int rpm = 0; rpm < kGridSize; ++rpm)
            ini.WriteString(
                kSection, SessionPcnKey(dros, rpm),
                FormatGeneral(c.ValuePCN[static_cast<size_t>(CtpTableIndex(rpm, dros))]));
    WriteRtCounts(ini, c.Counts);
    WriteRtLocks(ini, c.Locks);
    return ini.Save(Error);
}

TSessionSaver::TSessionSaver(TDone Done) : Done(std::move(Done)), Worker([this] { Run(); }) {}

TSessionSaver::~TSessionSaver() {
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    Worker.join();
    // A save still waiting when the saver goes is written as well: none is lost.
    if (Pending) {
        TFinished f{std::move(Pending), {}};
        f.Outcome = Write(*f.Job);
        Finished.push_back(std::move(f));
    }
    Deliver();
}

void TSessionSaver::Start(std::unique_ptr<TSessionSaveJob> Job) {
    std::unique_ptr<TSessionSaveJob> superseded;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        superseded = std::move(Pending);
        if (superseded) {
            // Whoever waited for the older save waits for this one now.
            Job->Then.insert(Job->Then.begin(), superseded->Then.begin(), superseded->Then.end());
            superseded->Then.clear();
        }
        Pending = std::move(Job);
    }
    Wake.notify_all();
    if (superseded) {
        TSessionSaveOutcome outcome;
        outcome.Superseded = true;
        Done(*superseded, outcome);
    }
}

bool TSessionSaver::Busy() const {
    const std::lock_guard<std::mutex> lock(Lock);
    return Running || Pending || !Finished.empty();
}

void TSessionSaver::Wait() {
    {
        std::unique_lock<std::mutex> lock(Lock);
        Wake.wait(lock, [this] { return !Running && !Pending; });
    }
    Deliver();
}

void TSessionSaver::Run() {
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        Wake.wait(lock, [this] { return Stopping || Pending; });
        if (!Pending) return; // stopping with nothing to write
        std::unique_ptr<TSessionSaveJob> job = std::move(Pending);
        Running = true;
        lock.unlock();
        TSessionSaveOutcome outcome = Write(*job);
        // The samples are written: the snapshot may go, here rather than on the tuner's thread.
        job->Log.Samples = {};
        lock.lock();
        Running = false;
        Finished.push_back({std::move(job), std::move(outcome)});
        Wake.notify_all();
        QMetaObject::invokeMethod(
            &Context, [this] { Deliver(); }, Qt::QueuedConnection);
        if (Stopping) return;
    }
}

TSessionSaveOutcome TSessionSaver::Write(TSessionSaveJob& Job) {
    TSessionSaveOutcome o;
    QString configError;
    o.ConfigOk = !Job.Base.isEmpty() && WriteSessionConfig(Job.Base, Job.Config, &configError);
    o.Error = configError;
    if (!Job.HasLog) return o;
    // Lines the load could not take over go with the rewrite: the original is kept first, once.
    if (!Job.KeepOriginal.isEmpty() && Job.KeepOriginal != KeptAlready &&
        QFileInfo::exists(Job.KeepOriginal)) {
        QString error;
        o.KeptCopy = CopyAside(Job.KeepOriginal, Job.KeepSuffix, &error);
        if (o.KeptCopy.isEmpty()) {
            o.LogOk = false;
            o.Error = error;
            return o;
        }
        KeptAlready = Job.KeepOriginal;
    }
    QString error;
    o.LogOk = WriteLogRewrite(Job.Log, &o.LogSize, &error);
    if (!o.LogOk && o.Error.isEmpty()) o.Error = error;
    return o;
}

void TSessionSaver::Deliver() {
    std::vector<TFinished> finished;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        finished.swap(Finished);
    }
    for (TFinished& f : finished)
        Done(*f.Job, f.Outcome);
}
