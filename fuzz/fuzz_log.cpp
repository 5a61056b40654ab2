// The log reader on a file: the first byte picks the layout (a session log, a general log with
// tabs, a general log with commas), the rest is the file. Whatever a session log yields must
// survive the next save: written back as the session rewrite writes it, it reads back whole.
#include "FuzzSupport.h"
#include "ULogColumns.h"
#include "UObjFileLog.h"
#include "UObjFileLogImport.h"

#include <QFile>

namespace {
QByteArray Lines(const TObjLogList& list) {
    QByteArray out;
    for (const TObjLogItem& item : list.Items) {
        AppendLogDataLine(out, item, TLogLayout::Session, SessionLogColumns());
        out += '\n';
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    const bool sessionLog = mode == 0;
    const QString path = FuzzFile(
        sessionLog ? QStringLiteral("in.log.sess") : QStringLiteral("in.log"), data + 1, size - 1);
    const TObjFileLogImport reader(path, sessionLog, mode == 1 ? 1 : 2);
    const TObjLogList& items = reader.GetLogList();
    if (!reader.IsParsed || !reader.IsLoaded) {
        FUZZ_CHECK(!reader.GetError().isEmpty());
        return 0;
    }
    FUZZ_CHECK(items.ItemCount() > 0);
    if (!sessionLog) return 0;

    const QString again = FuzzPath(QStringLiteral("again.log.sess"));
    QFile::remove(again);
    {
        TObjFileLog writer(again, true);
        QString error;
        FUZZ_CHECK(writer.Rewrite({&items}, &error));
    }
    const TObjFileLogImport back(again, true);
    FUZZ_CHECK(back.IsParsed && back.IsLoaded);
    FUZZ_CHECK(back.GetCountErrorImported() == 0);
    FUZZ_CHECK(back.GetLogList().ItemCount() == items.ItemCount());
    FUZZ_CHECK(Lines(back.GetLogList()) == Lines(items));
    return 0;
}
