#include "USessionRead.h"

#include "IniFile.h"
#include "NumberFormat.h"
#include "UGridGeometry.h"
#include "UObjFileLogImport.h"
#include "USessionCounts.h"
#include "USessionKeys.h"
#include "USessionLocks.h"
#include "UWidebandSidecar.h"

#include <QFileInfo>

namespace {
const QChar kQuote = u'"';

// A real written under either decimal separator: a session moves between systems with
// different regional settings and must keep its firmware tables.
bool ReadDecimal(const TIniFile& Ini, const QString& Key, double& Value) {
    return ParseDecimal(Ini.ReadString(SessionSection(), Key, QString()), Value);
}

std::unique_ptr<TObjCtpProgram> ReadModel(const TIniFile& Ini, const TObjCtpProgram& Defaults) {
    const QString section = SessionSection();
    auto model = std::make_unique<TObjCtpProgram>();
    model->ProgName = Ini.ReadString(section, QStringLiteral("ProgName"), QString());
    model->ValueStepRPM =
        Ini.ReadInteger(section, QStringLiteral("ValueStepRPM"), Defaults.ValueStepRPM);
    for (size_t i = 0; i < 16; ++i) {
        model->ValueRPM[i] =
            Ini.ReadInteger(section, QStringLiteral("ValueRPM.%1").arg(i), Defaults.ValueRPM[i]);
        model->ValueDros[i] =
            Ini.ReadInteger(section, QStringLiteral("ValueDros.%1").arg(i), Defaults.ValueDros[i]);
    }
    for (int dros = 0; dros < kGridSize; ++dros)
        for (int rpm = 0; rpm < kGridSize; ++rpm) {
            const auto k = static_cast<size_t>(CtpTableIndex(rpm, dros));
            model->ValueBCN[k] =
                Ini.ReadInteger(section, SessionBcnKey(dros, rpm), Defaults.ValueBCN[k]);
            double pcn = Defaults.ValuePCN[k];
            model->ValuePCN[k] =
                ReadDecimal(Ini, SessionPcnKey(dros, rpm), pcn) ? pcn : Defaults.ValuePCN[k];
        }
    return model;
}
} // namespace

TSessionRead ReadSessionFiles(const QString& Base, const TObjCtpProgram& Defaults) {
    TSessionRead read;
    const QString config = Base + SessionConfigExt();
    const QString log = Base + SessionLogExt();
    if (!QFileInfo::exists(config)) {
        read.Error = QStringLiteral("Не найден файл конфигурации сессии ") + kQuote +
                     QStringLiteral("*.ini.sess") + kQuote;
        return read;
    }
    if (!QFileInfo::exists(log)) {
        read.Error = QStringLiteral("Не найден файл лога сессии ") + kQuote +
                     QStringLiteral("*.log.sess") + kQuote;
        return read;
    }
    TObjFileLogImport reader(log, true);
    const bool usable = (reader.IsParsed && reader.IsLoaded) || !reader.IsNoEmpty;
    if (!usable) {
        read.Error = QStringLiteral("Ошибка открытия файла лога сессии");
        if (!reader.GetError().isEmpty()) read.Error += QStringLiteral(": ") + reader.GetError();
        return read;
    }

    // Missing or unreadable entries keep the values of the model in use.
    const TIniFile ini(config);
    read.Model = ReadModel(ini, Defaults);
    read.Points = std::make_unique<TObjRtList>(*read.Model);
    TWidebandMatcher::ApplyTo(log, reader.GetLogList());
    read.Points->ImportLogList(reader.GetLogList(), true);
    const TRtCountsTable counts = ReadRtCounts(ini);
    for (size_t n = 0; n < counts.size(); ++n)
        read.Points->Items[n].Counts = counts[n];

    read.RejectedLines = reader.GetCountErrorImported();
    for (const TObjLogItem& item : reader.GetLogList().Items)
        if (!item.AdditIsSave) ++read.UnlearnedLines;
    read.LastLineCut = reader.LastLineCut;
    ReadRtLocks(ini, &read.Locks, &read.LockError);
    return read;
}
