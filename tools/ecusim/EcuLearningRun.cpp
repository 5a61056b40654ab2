#include "EcuLearningRun.h"

#include "UObjStudy.h"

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
    if (Run.Configure) Run.Configure(*settings);
    auto state = std::make_unique<TTunerState>(std::move(settings));
    state->UseImportedProgram(std::move(firmware));

    TObjStudy study;
    study.Reset();
    const auto ticks = static_cast<int64_t>(Run.Seconds / Run.TickSeconds);
    for (int64_t k = 1; k <= ticks; ++k) {
        const double t = k * Run.TickSeconds;
        const std::vector<uint8_t> data = Model.LiveData(t);
        TBufLogItem block{};
        std::copy_n(data.begin(), std::min(data.size(), block.size()), block.begin());
        TObjLogItem item(block, static_cast<int32_t>(std::lround(t * 100)));
        state->ProcessLogItem(item, study);
        if (Run.OnSample) Run.OnSample(item);
    }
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
