#include "EcuLearningRun.h"

#include "UObjStudy.h"
#include "UWidebandGate.h"
#include "UWidebandParser.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

std::unique_ptr<TTunerState> RunEcuLearning(const TEcuEngineModel& Model,
                                            const TEcuLearningRun& Run, QString* Error) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ecu.bin"));
    if (!dir.isValid() || !Model.WriteFirmwareImage(path, Error)) return nullptr;
    auto firmware = std::make_unique<TObjCtpProgram>(path);
    if (!firmware->Parse()) {
        if (Error) *Error = firmware->ParseError;
        return nullptr;
    }
    auto settings = std::make_unique<TObjSettings>(QString(), false);
    settings->Log.AutoSave = false;
    if (Run.Wideband) settings->Wideband.Port = QStringLiteral("model");
    if (Run.Configure) Run.Configure(*settings);
    auto state = std::make_unique<TTunerState>(std::move(settings));
    state->UseImportedProgram(std::move(firmware));

    TObjStudy study;
    study.Reset();
    int64_t nowMs = 0;
    std::optional<TEcuWideband> controller;
    std::unique_ptr<IWidebandParser> parser;
    std::optional<TWidebandGate> gate;
    std::vector<TWidebandReading> readings;
    if (Run.Wideband) {
        controller.emplace(*Run.Wideband);
        parser = MakeWidebandParser(Run.Wideband->Protocol, Run.Wideband->Stoichiometric);
        gate.emplace([&nowMs] { return nowMs; });
        gate->SetDelay(state->GetSettings().Wideband.DelayMs);
    }
    std::vector<TObjLogItem> ready;
    auto deliver = [&] {
        for (TObjLogItem& item : ready) {
            state->ProcessLogItem(item, study);
            if (Run.OnSample) Run.OnSample(item);
        }
        ready.clear();
    };
    const auto ticks = static_cast<int64_t>(Run.Seconds / Run.TickSeconds);
    int64_t sensedMs = 0; // model time up to which the controller has seen the gas
    for (int64_t k = 1; k <= ticks; ++k) {
        const double t = k * Run.TickSeconds;
        if (controller) {
            // The gas at the sensor in 20 ms steps, as the controller samples its sensor, up to
            // just before the sample: the model is never asked for a time before one it gave.
            const int64_t tMs = std::llround(t * 1000);
            for (; sensedMs + 20 < tMs; sensedMs += 20) {
                nowMs = sensedMs + 20;
                const std::vector<uint8_t> bytes =
                    controller->Step(nowMs, Model.StateAt(nowMs / 1000.0).SensorLambda);
                readings.clear();
                parser->Feed(bytes.data(), bytes.size(), nowMs, readings);
                for (const TWidebandReading& r : readings)
                    gate->AddReading(r);
            }
        }
        nowMs = std::llround(t * 1000);
        const std::vector<uint8_t> data = Model.LiveData(t);
        TBufLogItem block{};
        std::copy_n(data.begin(), std::min(data.size(), block.size()), block.begin());
        TObjLogItem item(block, static_cast<int32_t>(std::lround(t * 100)));
        if (gate)
            gate->Take(item, ready);
        else
            ready.push_back(item);
        deliver();
    }
    if (gate) gate->Drain(ready);
    deliver();
    return state;
}

TTablePair EcuTruthTables(const TEcuEngineModel& Model) {
    TTablePair t;
    for (int n = 0; n < kRtCount; ++n) {
        t.Pcn[static_cast<size_t>(n)] = Model.TruePcn(RtRpmIndex(n), RtDrosIndex(n));
        t.Bcn[static_cast<size_t>(n)] = Model.TrueBcn(RtRpmIndex(n), RtDrosIndex(n));
    }
    return t;
}
