#include "UFuncOther.h"

#include "RegionalFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

QChar PathDelim() {
    return QDir::separator();
}

QString IncludeTrailing(const QString& text, QChar suffix) {
    if (text.isEmpty() || text.back() != suffix) return text + suffix;
    return text;
}

QStringList SplitText(const QString& separator, const QString& text) {
    QStringList items;
    if (separator.isEmpty()) {
        if (!text.isEmpty()) items.append(text);
        return items;
    }
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) break;
        items.append(text.mid(from, at - from));
        from = at + separator.size();
    }
    if (from < text.size()) items.append(text.mid(from));
    return items;
}

void PushHistory(TArrayBoolean& history, unsigned capacity, bool value) {
    if (capacity == 0) {
        history.clear();
        return;
    }
    if (history.size() < capacity)
        history.push_back(false);
    else if (history.size() > capacity)
        history.resize(capacity);
    for (size_t i = history.size() - 1; i > 0; --i)
        history[i] = history[i - 1];
    history[0] = value;
}

QString NowText() {
    const QDateTime now = QDateTime::currentDateTime();
    const TRegionalFormat& f = Regional();
    return now.toString(f.ShortDateFormat) + u' ' + now.toString(f.LongTimeFormat);
}

double NowSeconds() {
    const QDateTime now = QDateTime::currentDateTime();
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) +
                        now.time().msecsSinceStartOfDay() / 86400000.0;
    return days * 24 * 60 * 60;
}

static QString ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QStringList ListFiles(const QString& folder, const QString& extension, bool skipFolders) {
    QStringList names;
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return names;
    // Unsorted: the order the file system returns, as the callers expect.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& e : entries) {
        if (skipFolders && e.isDir()) continue;
        if (!extension.isEmpty() && ExtensionOf(e.fileName()) != extension) continue;
        names.append(e.fileName());
    }
    return names;
}

QString OldestFile(const QString& folder, const QStringList& names) {
    QString best;
    QDateTime bestTime;
    for (const QString& name : names) {
        const QFileInfo info(IncludeTrailing(folder) + name);
        if (!info.exists() || !info.isFile()) continue;
        const QDateTime t = info.lastModified();
        if (!t.isValid()) continue;
        if (best.isEmpty() || t < bestTime) {
            best = name;
            bestTime = t;
        }
    }
    return best;
}

int64_t FileSizeOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.size();
}

// %NAME% is replaced by the environment variable's value, as settings written on Windows expect.
static QString ExpandEnvironment(const QString& text) {
    static const QRegularExpression re(QStringLiteral("%([A-Za-z_][A-Za-z0-9_]*)%"));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += env.contains(m.captured(1)) ? env.value(m.captured(1)) : m.captured(0);
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

TRunResult RunAndWaitFor(const QString& program, const QStringList& arguments,
                         const QString& workingFolder, int timeLimitMs, QString* error) {
    QProcess process;
    QStringList args;
    for (const QString& a : arguments)
        args.append(ExpandEnvironment(a));
    if (!workingFolder.isEmpty()) process.setWorkingDirectory(ExpandEnvironment(workingFolder));
    // A console program run hidden: nobody answers a prompt, and its output must not pile up in
    // memory while we wait.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(ExpandEnvironment(program), args);
    if (!process.waitForStarted(-1)) {
        if (error) *error = process.errorString();
        return TRunResult::NotStarted;
    }
    // The event loop runs while we wait, so windows keep painting and queued results arrive.
    bool timedOut = false;
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                         &QEventLoop::quit);
        if (timeLimitMs > 0) limit.start(timeLimitMs);
        if (process.state() != QProcess::NotRunning) loop.exec();
    } else if (!process.waitForFinished(timeLimitMs > 0 ? timeLimitMs : -1)) {
        timedOut = process.state() != QProcess::NotRunning;
    }
    // Also when the application quits under us: nothing is left running behind it.
    if (timedOut || process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        if (error) *error = QStringLiteral("%1 ms passed, the program was ended").arg(timeLimitMs);
        return TRunResult::TimedOut;
    }
    return TRunResult::Ended;
}

bool RunAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder,
                QString* error) {
    return RunAndWaitFor(program, arguments, workingFolder, 0, error) != TRunResult::NotStarted;
}

TMinMaxMean ArrayMinMaxMean(const std::vector<double>& values, int last) {
    TMinMaxMean r;
    const int count = std::min<int>(last + 1, static_cast<int>(values.size()));
    if (count <= 0) return r;
    r.Min = values[0];
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const double v = values[static_cast<size_t>(i)];
        if (v > r.Max) r.Max = v;
        if (v < r.Min) r.Min = v;
        sum += v;
    }
    r.Mean = sum / count;
    return r;
}
