#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every harness shares: Qt and the regional format set up once, and a scratch folder of
// this process for the inputs that the code under test reads from files.

// Once, from LLVMFuzzerInitialize: a core application, a Russian regional format, and
// ORVALIS_HOME in the scratch folder so nothing touches the user's folders.
void FuzzInit();
// A path in the scratch folder.
QString FuzzPath(const QString& name);
// Writes the bytes to a scratch file and returns its path.
QString FuzzFile(const QString& name, const uint8_t* data, size_t size);
QString FuzzFile(const QString& name, const QByteArray& bytes);

// A fault the harness itself detects (a broken round trip): reported and aborted, so libFuzzer
// keeps the input.
[[noreturn]] void FuzzFail(const char* what);
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) FuzzFail(#cond);                                                              \
    } while (0)
