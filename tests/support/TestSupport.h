#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The folder of the real firmware images, maps and traces; empty when it is not there.
QString RealDataDir();
// Skips the calling test when the real files are not there.
#define ORVALIS_REQUIRE_REALDATA()                                                                 \
    do {                                                                                           \
        if (RealDataDir().isEmpty()) GTEST_SKIP() << "real data folder not found";                 \
    } while (0)

QByteArray ReadBytes(const QString& path);
bool WriteBytes(const QString& path, const QByteArray& bytes);
