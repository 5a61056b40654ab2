// Live data as the controller takes it: each answer block is decoded into a sample, classified
// on a grid, judged by the nine learning conditions with the state carried from block to block,
// handed to its point and written as a line of every log layout. The settings and the grid come
// from the input too: a session file or a hand-edited config.ini can hold any 32-bit value.
// Every line written must read back into a sample that writes the same line.
#include "FuzzSupport.h"
#include "ULogColumns.h"
#include "UObjCtpProgram.h"
#include "UObjLogItem.h"
#include "UObjRt.h"
#include "UObjStudy.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {
void CheckLineReadsBack(const TObjLogItem& item, TLogLayout layout,
                        const std::vector<int>& columns) {
    QByteArray line;
    AppendLogDataLine(line, item, layout, columns);
    const char sep = LogFieldSeparator(layout).toLatin1();
    const QList<QByteArray> fields = line.split(sep);
    FUZZ_CHECK(fields.size() == static_cast<qsizetype>(columns.size()));
    TObjLogItem back;
    for (size_t k = 0; k < columns.size(); ++k) {
        const QByteArray& f = fields[static_cast<qsizetype>(k)];
        FUZZ_CHECK(ImportField(back, columns[k], f.constData(), f.constData() + f.size()));
    }
    QByteArray again;
    AppendLogDataLine(again, back, layout, columns);
    FUZZ_CHECK(again == line);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    TSettingsStudy study;
    study.MinHit = in.ConsumeIntegral<int32_t>();
    study.RpmDrosCycleCount = in.ConsumeIntegral<int32_t>();
    study.RpmDrosRadiusRPM = in.ConsumeIntegral<int32_t>();
    study.RpmDrosRadiusDros = in.ConsumeIntegral<int32_t>();
    // The oxygen history grows with this length: bounded so an input stays quick.
    study.O2CycleCount = in.ConsumeIntegralInRange<int32_t>(-2, 64);
    study.O2CountSwitch = in.ConsumeIntegral<int32_t>();
    study.O2LastCycle = in.ConsumeBool();
    study.Twat = in.ConsumeIntegral<int32_t>();
    TSettingsControl control;
    for (bool* flag :
         {&control.EngineWork, &control.StanRpmDros, &control.RadiusRpmDros, &control.StanO2,
          &control.O2Start, &control.Alf, &control.TWAT, &control.Adsorber, &control.Fuel})
        *flag = in.ConsumeBool();

    TObjCtpProgram program;
    if (in.ConsumeBool()) {
        for (auto& v : program.ValueRPM)
            v = in.ConsumeIntegral<int32_t>();
        for (auto& v : program.ValueDros)
            v = in.ConsumeIntegral<int32_t>();
    }
    TObjRtList points(program);
    TObjStudy judge;
    judge.Reset();

    const std::vector<int> session = SessionLogColumns();
    std::array<bool, kLogColumnCount> all;
    all.fill(true);
    const std::vector<int> general = GeneralLogColumns(all);

    int32_t time = 0;
    while (in.remaining_bytes() > 0) {
        const size_t length = in.ConsumeIntegralInRange<size_t>(0, 128);
        if (length == 0) {
            judge.Reset(); // a new diagnostic session
            continue;
        }
        const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(length);
        TBufLogItem block{};
        std::copy(bytes.begin(), bytes.end(), block.begin());
        TObjLogItem item(block, time);
        time += 7;
        TObjStudy::ReadMessageParseRT(item, program);
        FUZZ_CHECK(item.AdditRtRpm < 16 && item.AdditRtDros < 16);
        FUZZ_CHECK(item.AdditRtNum == item.AdditRtRpm * 16 + item.AdditRtDros);
        judge.ReadMessageCheckStudy(item, program, study, control);
        points.GetByNum(item.AdditRtNum).AddLogItem(item);

        CheckLineReadsBack(item, TLogLayout::Session, session);
        CheckLineReadsBack(item, TLogLayout::EcuEdit, general);
        CheckLineReadsBack(item, TLogLayout::Icd, general);
    }
    for (const TObjRt& rt : points.Items) {
        FUZZ_CHECK(rt.GetBcnLog() <= 680);
        const float pcn = rt.GetPcnLog();
        FUZZ_CHECK(pcn >= 0 && pcn <= 1.99209f);
        FUZZ_CHECK(rt.HitCount == static_cast<uint32_t>(rt.LogList.ItemCount()));
    }
    return 0;
}
