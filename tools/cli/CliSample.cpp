#include "CliSample.h"

#include "NumberFormat.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
struct TField {
    const char* Name;
    double (*Get)(const TObjLogItem&);
    bool IsBool;
};

#define NUM(f)                                                                                     \
    {                                                                                              \
#f, [](const TObjLogItem& s) { return static_cast<double>(s.f); }, false                   \
    }
#define FLAG(f)                                                                                    \
    {                                                                                              \
#f, [](const TObjLogItem& s) { return s.f ? 1.0 : 0.0; }, true                             \
    }

const TField kFields[] = {
    FLAG(AdditIsSave),
    NUM(AdditRtNum),
    NUM(AdditRtRpm),
    NUM(AdditRtDros),
    FLAG(StudyEngine),
    FLAG(StudyRpmDrosStan),
    FLAG(StudyRpmDrosRadius),
    FLAG(StudyO2Stan),
    FLAG(StudyO2Start),
    FLAG(StudyAlf),
    FLAG(StudyTWAT),
    FLAG(StudyAdsorber),
    FLAG(StudyFuel),
    NUM(CounterTime),
    NUM(ItemTWAT),
    NUM(ItemTAIR),
    NUM(ItemSpeed),
    NUM(ItemVoltage),
    NUM(ItemDros),
    NUM(ItemYOZ),
    NUM(ItemRPM),
    NUM(ItemRPM_hh),
    NUM(ItemRPM_hh_want),
    NUM(ItemRHH),
    NUM(ItemRHH_want),
    NUM(ItemO2Voltage),
    NUM(ItemALF),
    NUM(ItemKoef),
    NUM(ItemTimeInject),
    NUM(ItemFlowAirMass),
    NUM(ItemFlowAirCycle),
    NUM(ItemFlowFuelHourly),
    NUM(ItemFlowFuelTrack),
    FLAG(FlagO2Start),
    FLAG(FlagO2Heat),
    FLAG(FlagEngine),
    FLAG(FlagHH),
    FLAG(FlagReachPower),
    FLAG(FlagFuelBlock),
    FLAG(FlagO2Zone),
    FLAG(FlagDetonationZone),
    FLAG(FlagAdsorber),
    FLAG(FlagO2Save),
    FLAG(FlagLastHH),
    FLAG(FlagHHNonBlock),
    FLAG(FlagLastDetonationZone),
    FLAG(FlagLastAdsorber),
    FLAG(FlagDetonation),
    FLAG(FlagO2LastStatus),
    FLAG(FlagO2Status),
};
#undef NUM
#undef FLAG

// Single-precision values are shown as the shortest decimal that reads back to the same
// float (12.85, not 12.8500003814697); whole numbers, which may exceed a float, stay as they are.
double Shown(double v) {
    if (v == std::floor(v)) return v;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    // from_chars, as strtod would follow the C locale that Qt takes from the environment.
    double shown = v;
    std::from_chars(buf, r.ptr, shown);
    return shown;
}

template <typename Array> QJsonArray ToJsonArray(const Array& a) {
    QJsonArray out;
    for (auto v : a)
        out.append(static_cast<double>(v));
    return out;
}

template <typename Array> QString Row(const Array& a, int from, int count, bool general = false) {
    QStringList cells;
    for (int k = from; k < from + count; ++k)
        cells.append(general ? FormatGeneral(a[static_cast<size_t>(k)])
                             : QString::number(a[static_cast<size_t>(k)]));
    return cells.join(u' ');
}
} // namespace

QJsonObject SampleToJson(const TObjLogItem& item) {
    QJsonObject o;
    for (const TField& f : kFields) {
        const double v = f.Get(item);
        if (f.IsBool)
            o.insert(QLatin1String(f.Name), v != 0);
        else
            o.insert(QLatin1String(f.Name), Shown(v));
    }
    // A sample without a wideband prints as it always did.
    if (item.WbState != 0) {
        o.insert(QStringLiteral("WbState"), item.WbState);
        o.insert(QStringLiteral("WbLambda"), Shown(item.WbLambda));
        o.insert(QStringLiteral("StudyWideband"), item.StudyWideband);
        o.insert(QStringLiteral("AdditWideband"), item.AdditWideband);
    }
    return o;
}

QStringList SampleToText(const TObjLogItem& item) {
    QStringList lines;
    for (const TField& f : kFields) {
        const double v = f.Get(item);
        lines.append(QStringLiteral("%1 = %2").arg(
            QLatin1String(f.Name), f.IsBool
                                       ? (v != 0 ? QStringLiteral("true") : QStringLiteral("false"))
                                       : FormatGeneral(Shown(v))));
    }
    return lines;
}

QString ConditionsText(const TObjLogItem& s) {
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringLiteral("Engine=%1 RpmDrosStan=%2 RpmDrosRadius=%3 O2Stan=%4 O2Start=%5 Alf=%6 "
                          "TWAT=%7 Adsorber=%8 Fuel=%9 IsSave=%10")
        .arg(b(s.StudyEngine))
        .arg(b(s.StudyRpmDrosStan))
        .arg(b(s.StudyRpmDrosRadius))
        .arg(b(s.StudyO2Stan))
        .arg(b(s.StudyO2Start))
        .arg(b(s.StudyAlf))
        .arg(b(s.StudyTWAT))
        .arg(b(s.StudyAdsorber))
        .arg(b(s.StudyFuel))
        .arg(b(s.AdditIsSave));
}

QJsonObject ProgramToJson(const TObjCtpProgram& p) {
    QJsonObject o;
    o.insert(QStringLiteral("ProgName"), p.ProgName);
    o.insert(QStringLiteral("ParseError"), p.ParseError);
    o.insert(QStringLiteral("FlagErrorPacked"), p.FlagErrorPacked);
    o.insert(QStringLiteral("ValueStepRPM"), p.ValueStepRPM);
    o.insert(QStringLiteral("ValueRPM"), ToJsonArray(p.ValueRPM));
    o.insert(QStringLiteral("ValueDros"), ToJsonArray(p.ValueDros));
    o.insert(QStringLiteral("ValueBCN"), ToJsonArray(p.ValueBCN));
    o.insert(QStringLiteral("ValuePCN"), ToJsonArray(p.ValuePCN));
    return o;
}

QStringList ProgramToText(const TObjCtpProgram& p) {
    QStringList lines;
    lines << QStringLiteral("ProgName = %1").arg(p.ProgName)
          << QStringLiteral("ValueStepRPM = %1").arg(p.ValueStepRPM)
          << QStringLiteral("ValueRPM = %1").arg(Row(p.ValueRPM, 0, 16))
          << QStringLiteral("ValueDros = %1").arg(Row(p.ValueDros, 0, 16))
          << QStringLiteral("ValueBCN (rows: throttle index 0..15, columns: RPM index 0..15):");
    for (int j = 0; j < 16; ++j)
        lines << QStringLiteral("  %1").arg(Row(p.ValueBCN, j * 16, 16));
    lines << QStringLiteral("ValuePCN (rows: throttle index 0..15, columns: RPM index 0..15):");
    for (int j = 0; j < 16; ++j)
        lines << QStringLiteral("  %1").arg(Row(p.ValuePCN, j * 16, 16, true));
    return lines;
}

QJsonArray PointsToJson(const TObjRtList& points, int32_t MinHit) {
    QJsonArray out;
    for (const TObjRt& rt : points.Items) {
        QJsonObject o;
        o.insert(QStringLiteral("RtNum"), rt.RtNum);
        o.insert(QStringLiteral("RtRpm"), rt.RtRpm);
        o.insert(QStringLiteral("RtDros"), rt.RtDros);
        o.insert(QStringLiteral("HitCount"), static_cast<double>(rt.GetHitCount()));
        o.insert(QStringLiteral("GetBcnProg"), rt.GetBcnProg());
        o.insert(QStringLiteral("GetPcnProg"), Shown(rt.GetPcnProg()));
        o.insert(QStringLiteral("GetBcnLog"), rt.GetBcnLog());
        o.insert(QStringLiteral("GetPcnLog"), Shown(rt.GetPcnLog()));
        o.insert(QStringLiteral("GetKoefLog"), Shown(rt.GetKoefLog()));
        o.insert(QStringLiteral("Seen"), static_cast<double>(rt.Counts.Seen));
        o.insert(QStringLiteral("Kept"), static_cast<double>(rt.Counts.Kept));
        QJsonObject failed;
        const auto& conditions = StudyConditions();
        for (size_t c = 0; c < conditions.size(); ++c)
            failed.insert(QLatin1String(conditions[c].Key),
                          static_cast<double>(rt.Counts.Failed[c]));
        if (rt.Counts.WidebandSeen > 0) {
            failed.insert(QLatin1String(WidebandCondition().Key),
                          static_cast<double>(rt.Counts.FailedWideband));
            o.insert(QStringLiteral("WidebandSeen"), static_cast<double>(rt.Counts.WidebandSeen));
        }
        o.insert(QStringLiteral("Failed"), failed);
        const TRtSpread& s = rt.Spread;
        const double rel = rt.RelSeBcn();
        o.insert(QStringLiteral("SdBcn"), s.SdBcn());
        o.insert(QStringLiteral("SdKoef"), s.SdKoef());
        o.insert(QStringLiteral("SeBcn"), rt.SeBcn());
        o.insert(QStringLiteral("SeKoef"), rt.SeKoef());
        o.insert(QStringLiteral("Windows"), static_cast<double>(s.Windows));
        o.insert(QStringLiteral("Visits"), static_cast<double>(s.Visits));
        o.insert(QStringLiteral("PositionShift"), rt.PositionShift());
        // JSON has no infinity: a spread around a zero mean has no relative error.
        o.insert(QStringLiteral("RelSeBcn"), std::isfinite(rel) ? QJsonValue(rel) : QJsonValue());
        o.insert(QStringLiteral("Tier"), RtTierText(rt.GetTier(MinHit)));
        out.append(o);
    }
    return out;
}

QStringList PointsToText(const TObjRtList& points) {
    QStringList lines;
    lines << QStringLiteral("RtNum RtRpm RtDros HitCount GetBcnLog GetPcnLog GetKoefLog");
    for (const TObjRt& rt : points.Items)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(rt.RtNum)
                     .arg(rt.RtRpm)
                     .arg(rt.RtDros)
                     .arg(rt.GetHitCount())
                     .arg(rt.GetBcnLog())
                     .arg(FormatGeneral(Shown(rt.GetPcnLog())))
                     .arg(FormatGeneral(Shown(rt.GetKoefLog())));
    return lines;
}

bool ParseHexBlock(const QString& text, TBufLogItem& block, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    static const QRegularExpression nonHex(QStringLiteral("[^0-9A-Fa-f]"));
    QString digits = text;
    digits.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
    const auto bad = nonHex.match(digits);
    if (bad.hasMatch()) return fail(QStringLiteral("not a hex digit: \"%1\"").arg(bad.captured(0)));
    if (digits.size() % 2 != 0) return fail(QStringLiteral("odd number of hex digits"));
    const qsizetype n = digits.size() / 2;
    if (n < 37 || n > 256)
        return fail(QStringLiteral("a live-data block has 37 to 256 bytes, this one %1").arg(n));
    block.fill(0);
    for (qsizetype i = 0; i < n; ++i)
        block[static_cast<size_t>(i)] =
            static_cast<uint8_t>(digits.mid(2 * i, 2).toUInt(nullptr, 16));
    if (block[0] != 0x61 || block[1] != 0x01)
        return fail(QStringLiteral("a live-data block starts with 61 01"));
    return true;
}
