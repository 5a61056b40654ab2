#pragma once

#include "AccuracyTables.h"
#include "UTablePrepare.h"

#include <cstdint>

// Sets of points the figures are taken over.
enum TPointSet { kSetTrusted, kSetNearTrusted, kSetAll, kPointSetCount };
// "trusted points", "untrusted next to a trusted point", "all 256 points".
const char* PointSetName(int Set);

// How one learned table stands against the truth.
struct TTableAccuracy {
    // Over the trusted points (tier "надёжно"): the firmware's and the learned error, and how
    // many of them have the truth within two standard errors (as the trust tiers show them)
    // of the learned value.
    TTableError Firmware;
    TTableError Learned;
    int WithinTwoSe = 0;
    double Coverage() const { return Learned.Points ? double(WithinTwoSe) / Learned.Points : 0; }
    // The standard errors' sum in % of the truth: their mean over the RMS error is the
    // sharpness (1 when the errors are as large as they say; large when they are too shy).
    double SumRelSe = 0;
    double Sharpness() const {
        return Learned.Points && Learned.Rms() > 0 ? SumRelSe / Learned.Points / Learned.Rms() : 0;
    }
    // The same with the standard error counting every kept sample as independent.
    int WithinTwoSeIndependent = 0;
    double CoverageIfIndependent() const {
        return Learned.Points ? double(WithinTwoSeIndependent) / Learned.Points : 0;
    }

    // The prepared table (ExportPrepareDefaults: only trusted points, fill 1, smooth, limit
    // 15 %) against the plain one and the firmware, per set of points.
    TPreparedTable Prepared;
    TTableError FirmwareIn[kPointSetCount];
    TTableError PlainIn[kPointSetCount];
    TTableError PreparedIn[kPointSetCount];
    // Trusted points the preparation moved further from the truth than their standard error.
    int WorseThanSe = 0;
    double WorstExcess = 0;
};

struct TAccuracy {
    int Learned = 0; // points with a kept sample
    int Trusted = 0;
    TTableAccuracy Pcn;
    TTableAccuracy Bcn;
};

// The preparation the figures judge: every step on, fill radius 1, limit 15 % (the export
// window starts with every step off; these are the values its fields offer once switched on).
TPrepareOptions ExportPrepareDefaults();

TAccuracy MeasureAccuracy(const TObjRtList& Points, int32_t MinHit, const TTablePair& Truth);
