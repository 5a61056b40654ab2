#pragma once

#include <QTextStream>
#include <cstdint>

struct TSoakOptions {
    int Seconds = 60;
    uint32_t Seed = 1;
    // Print every phase change and every press of "Старт" and "Стоп".
    bool Verbose = false;
};

// What a soak counted. A sample is valid when its block is one the ECU sent; a block the ECU
// never meant but the line carried (a corruption the frame's 8-bit sum cannot see) is counted
// apart from one that was never on the line at all, which only the tuner can have made.
struct TSoakFigures {
    double Seconds = 0;
    uint64_t Starts = 0;
    uint64_t Stops = 0;
    uint64_t Exchanges = 0;  // requests the simulated ECU received whole
    uint64_t EcuAnswers = 0; // answers it sent
    uint64_t DataBlocks = 0; // live-data answers the worker accepted
    uint64_t LinkErrors = 0; // failed exchanges and connection steps the worker reported
    uint64_t Reconnects = 0; // new connection cycles after a failure
    uint64_t GaveUp = 0;     // runs the worker ended by itself
    uint64_t SlowStops = 0;  // stops that took longer than their bound
    uint64_t Hangs = 0;      // stops that never ended, or a main thread that stood still
    int64_t StopBoundMs = 0;
    int64_t LongestStopMs = 0;
    int64_t LongestStallMs = 0;   // the longest the main thread's loop went without a turn
    uint64_t Samples = 0;         // samples handed to the window
    uint64_t Kept = 0;            // of them kept for learning
    uint64_t NotMeant = 0;        // samples whose block the ECU never meant but the line carried
    uint64_t NeverOnLine = 0;     // samples whose block never was on the line: must be 0
    uint64_t Mismatched = 0;      // samples that are not their block, or have none: must be 0
    uint64_t SessionLogLines = 0; // lines in the session log at the end: must equal Kept
    uint64_t PhaseChanges = 0;
    int Plugs = 0; // devices plugged in (the first, then after each vanishing)

    bool Valid() const {
        return Hangs == 0 && NeverOnLine == 0 && Mismatched == 0 && SessionLogLines == Kept;
    }
};

TSoakFigures RunSoak(const TSoakOptions& Options, QTextStream& Log);
void PrintFigures(const TSoakFigures& Figures, QTextStream& Out, bool Json);
