// A session from disk: the configuration (.ini.sess) and the session log (.log.sess) of one
// input, split by its first two bytes (the configuration's length). A session that loads is
// saved, loaded and saved again: the two saves must be the same files, so nothing a load takes
// in is lost or changed by saving it.
#include "FuzzSupport.h"
#include "UObjSessions.h"
#include "USilentSessionView.h"
#include "UTunerState.h"

#include <QFile>

namespace {
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Save(TTunerState& state, TObjSessions& sessions, const QString& base) {
    QFile::remove(base + QStringLiteral(".ini.sess"));
    QFile::remove(base + QStringLiteral(".log.sess"));
    state.GetSettings().Session.LastName = base;
    state.SetSessionLog(std::make_unique<TObjFileLog>(base + QStringLiteral(".log.sess"), true));
    const bool ok = sessions.SaveSession();
    state.SetSessionLog(nullptr);
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t iniSize = std::min<size_t>(size - 2, (size_t(data[0]) << 8) | data[1]);
    const QString base = FuzzPath(QStringLiteral("in"));
    FuzzFile(QStringLiteral("in.ini.sess"), data + 2, iniSize);
    FuzzFile(QStringLiteral("in.log.sess"), data + 2 + iniSize, size - 2 - iniSize);

    TTunerState state(
        std::make_unique<TObjSettings>(FuzzPath(QStringLiteral("config.ini")), false));
    state.GetSettings().Pathes.SessionDir = FuzzPath(QString());
    TSilentSessionView view;
    TObjSessions sessions(state, view);
    if (const TSessionLoad load = sessions.LoadSession(base); !load.Loaded) {
        FUZZ_CHECK(!load.Error.isEmpty());
        return 0;
    }
    const QString first = FuzzPath(QStringLiteral("first"));
    const QString second = FuzzPath(QStringLiteral("second"));
    FUZZ_CHECK(Save(state, sessions, first));
    // A session without a kept sample writes no log, and is no session to load.
    if (!QFile::exists(first + QStringLiteral(".log.sess"))) return 0;
    FUZZ_CHECK(sessions.LoadSession(first).Loaded);
    FUZZ_CHECK(Save(state, sessions, second));
    FUZZ_CHECK(FileBytes(first + QStringLiteral(".ini.sess")) ==
               FileBytes(second + QStringLiteral(".ini.sess")));
    FUZZ_CHECK(FileBytes(first + QStringLiteral(".log.sess")) ==
               FileBytes(second + QStringLiteral(".log.sess")));
    return 0;
}
