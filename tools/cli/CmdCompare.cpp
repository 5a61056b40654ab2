#include "AccuracyTables.h"
#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSession.h"

#include <QJsonArray>

#include <functional>
#include <vector>

namespace {
struct TSetOfPoints {
    QString Name;
    std::function<bool(int)> Has;
};

QJsonObject ErrorToJson(const TTableError& e) {
    QJsonObject o;
    o.insert(QStringLiteral("RmsPercent"), e.Rms());
    o.insert(QStringLiteral("LargestPercent"), e.Largest);
    o.insert(QStringLiteral("LargestAt"),
             e.LargestPoint < 0 ? QString() : CtePointName(e.LargestPoint));
    return o;
}

QString ErrorToText(const TTableError& e) {
    return QStringLiteral("%1 %2 %3")
        .arg(e.Rms(), 8, 'f', 3)
        .arg(e.Largest, 10, 'f', 3)
        .arg(e.LargestPoint < 0 ? QStringLiteral("-") : CtePointName(e.LargestPoint), -7);
}
} // namespace

// compare LEARNED TRUTH.cte [--config FILE] [--json]
int CmdCompare(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    QString config;
    bool hasConfig = false;
    if (!TakeOption(args, QStringLiteral("--config"), config, hasConfig))
        return UsageError(QStringLiteral("--config lacks its value"), "compare");
    if (args.size() != 2)
        return UsageError(QStringLiteral("a session or .cte file and the truth's .cte expected"),
                          "compare");
    TTablePair truth, learned, firmware;
    QString error;
    if (!ReadCteTables(args[1], truth, &error)) {
        Err(QStringLiteral("orvalis-cli compare: the truth cannot be read (%1)").arg(error));
        return 1;
    }
    std::vector<TSetOfPoints> sets;
    const bool fromCte = args[0].endsWith(QLatin1String(".cte"), Qt::CaseInsensitive);
    std::unique_ptr<TTunerState> state;
    if (fromCte) {
        if (!ReadCteTables(args[0], learned, &error)) {
            Err(QStringLiteral("orvalis-cli compare: %1").arg(error));
            return 1;
        }
    } else {
        const auto settings = LoadCliSettings(config, hasConfig, "compare");
        if (!settings) return 1;
        state = LoadSessionForCli(args[0], "compare");
        if (!state) return 1;
        learned = LearnedTables(state->GetRtList());
        firmware = FirmwareTables(state->GetRtList());
        const int32_t minHit = settings->Study.MinHit;
        const TObjRtList& points = state->GetRtList();
        sets.push_back({QStringLiteral("trusted points"), [&points, minHit](int n) {
                            const TObjRt& rt = points.GetByNum(static_cast<uint8_t>(n));
                            return RtTrusted(rt.GetHitCount(), rt.GetTier(minHit));
                        }});
        sets.push_back({QStringLiteral("learned points"), [&points](int n) {
                            return points.GetByNum(static_cast<uint8_t>(n)).GetHitCount() > 0;
                        }});
    }
    sets.push_back({QStringLiteral("all 256 points"), [](int) { return true; }});

    QJsonArray rows;
    if (!json)
        Out(QStringLiteral("%1 %2 %3 %4 %5 %6%7")
                .arg(QStringLiteral("table"), -5)
                .arg(QStringLiteral("points"), -16)
                .arg(QStringLiteral("count"), 6)
                .arg(QStringLiteral("rms %"), 8)
                .arg(QStringLiteral("largest %"), 10)
                .arg(QStringLiteral("at"), -7)
                .arg(fromCte ? QString() : QStringLiteral("  firmware: rms %, largest %, at")));
    for (const bool pcn : {true, false}) {
        const auto& value = pcn ? learned.Pcn : learned.Bcn;
        const auto& fw = pcn ? firmware.Pcn : firmware.Bcn;
        const auto& real = pcn ? truth.Pcn : truth.Bcn;
        const QString table = pcn ? QStringLiteral("PCN") : QStringLiteral("BCN");
        for (const TSetOfPoints& set : sets) {
            TTableError e, f;
            for (int n = 0; n < kRtCount; ++n) {
                if (!set.Has(n)) continue;
                const auto sn = static_cast<size_t>(n);
                e.Add(n, value[sn], real[sn]);
                f.Add(n, fw[sn], real[sn]);
            }
            if (json) {
                QJsonObject o;
                o.insert(QStringLiteral("Table"), table);
                o.insert(QStringLiteral("Points"), set.Name);
                o.insert(QStringLiteral("Count"), e.Points);
                o.insert(QStringLiteral("Learned"), ErrorToJson(e));
                if (!fromCte) o.insert(QStringLiteral("Firmware"), ErrorToJson(f));
                rows.append(o);
            } else {
                Out(QStringLiteral("%1 %2 %3 %4%5")
                        .arg(table, -5)
                        .arg(set.Name, -16)
                        .arg(e.Points, 6)
                        .arg(ErrorToText(e))
                        .arg(fromCte ? QString() : QStringLiteral("  ") + ErrorToText(f)));
            }
        }
    }
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Truth"), args[1]);
        o.insert(QStringLiteral("Rows"), rows);
        OutJson(o);
    }
    return 0;
}
