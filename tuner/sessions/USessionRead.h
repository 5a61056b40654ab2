#pragma once

#include "UObjCtpProgram.h"
#include "UObjRt.h"

#include <QString>
#include <cstdint>
#include <memory>

// A session's two files read into points of their own, apart from the tuner's: reading touches
// no tuner state, so it may run on a worker thread while the window goes on.
struct TSessionRead {
    QString Error; // empty when both files were read
    std::unique_ptr<TObjCtpProgram> Model;
    // The model's values, the log's samples marked for learning and the saved counts.
    std::unique_ptr<TObjRtList> Points;
    uint32_t RejectedLines = 0;  // lines the reader refused
    uint32_t UnlearnedLines = 0; // lines read but not marked for learning
    bool LastLineCut = false;    // the last refused line lacks its line end: a write cut off
    TRtLocks Locks;
    // Why the locks could not be read (the session loads without them); empty when they were.
    QString LockError;
};

// Base: the session's path without ".ini.sess" and ".log.sess". Defaults: the model in use, for
// the entries the configuration lacks or cannot give.
TSessionRead ReadSessionFiles(const QString& Base, const TObjCtpProgram& Defaults);
