#pragma once

#include "AccuracyTables.h"
#include "EcuEngineModel.h"
#include "EcuWideband.h"
#include "UTunerState.h"

#include <functional>
#include <memory>
#include <optional>

// A drive of the simulated engine learned through the tuner's road of every sample, in model
// time, with the firmware the ECU runs on imported: what a user learns from such a drive.
struct TEcuLearningRun {
    double Seconds = 600;
    // Model time between two live-data answers (5 answers/s, as a real link gives).
    double TickSeconds = 0.2;
    // Changes to the default settings (learning conditions, options).
    std::function<void(TObjSettings&)> Configure;
    // Sees every sample after the road judged it.
    std::function<void(const TObjLogItem&)> OnSample;
    // A wideband controller on the exhaust, read as the tuner reads one: its bytes through the
    // protocol's parser, its readings joined to the samples by the gate, the delay estimated
    // when the settings say so. The settings name a port, so the learning uses it.
    std::optional<TEcuWidebandOptions> Wideband;
};

// Null with the reason when the firmware image cannot be written or read back.
std::unique_ptr<TTunerState> RunEcuLearning(const TEcuEngineModel& Model,
                                            const TEcuLearningRun& Run, QString* Error = nullptr);

// The engine's true tables by point number.
TTablePair EcuTruthTables(const TEcuEngineModel& Model);
