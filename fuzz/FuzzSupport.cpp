#include "FuzzSupport.h"

#include "RegionalFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {
QTemporaryDir* Scratch = nullptr;
} // namespace

void FuzzInit() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Local statics: made here, after Qt's own globals, so they go before those at exit.
    static QTemporaryDir scratch;
    Scratch = &scratch;
    qputenv("ORVALIS_HOME", Scratch->filePath(QStringLiteral("home")).toLocal8Bit());
    static QCoreApplication app(argc, argv);
    SetRegional(TRegionalFormat::Russian());
}

QString FuzzPath(const QString& name) {
    return Scratch->filePath(name);
}

QString FuzzFile(const QString& name, const uint8_t* data, size_t size) {
    return FuzzFile(name,
                    QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

QString FuzzFile(const QString& name, const QByteArray& bytes) {
    const QString path = FuzzPath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        FuzzFail("cannot write the scratch file");
    return path;
}

void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
