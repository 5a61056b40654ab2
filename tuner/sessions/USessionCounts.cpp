#include "USessionCounts.h"

#include <QStringList>
#include <algorithm>

namespace {
const QString kFieldsKey = QStringLiteral("Fields");

QString RtKey(int n) {
    return QStringLiteral("Rt.%1").arg(n);
}

const QString kWidebandSeen = QStringLiteral("WidebandSeen");

// The wideband's two counters are named only in a session that had one, so a session
// without stays as it always was.
QStringList FieldNames(bool Wideband) {
    QStringList names{QStringLiteral("Seen"), QStringLiteral("Kept")};
    for (const TStudyCondition& c : StudyConditions())
        names << QLatin1String(c.Key);
    names << QStringLiteral("Locked");
    if (Wideband) names << kWidebandSeen << QLatin1String(WidebandCondition().Key);
    return names;
}

// The counter a field name fills; null for a name this build does not know.
uint32_t* Slot(TRtCounts& counts, const QString& name) {
    if (name == QLatin1String("Seen")) return &counts.Seen;
    if (name == QLatin1String("Kept")) return &counts.Kept;
    const auto& conditions = StudyConditions();
    for (size_t c = 0; c < conditions.size(); ++c)
        if (name == QLatin1String(conditions[c].Key)) return &counts.Failed[c];
    if (name == QLatin1String("Locked")) return &counts.Locked;
    if (name == kWidebandSeen) return &counts.WidebandSeen;
    if (name == QLatin1String(WidebandCondition().Key)) return &counts.FailedWideband;
    return nullptr;
}

bool ReadCount(const QString& text, uint32_t& value) {
    bool ok = false;
    const qulonglong v = text.trimmed().toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool Plausible(const TRtCounts& c) {
    if (c.Kept > c.Seen) return false;
    for (uint32_t f : c.Failed)
        if (f > c.Seen - c.Kept) return false;
    return c.Locked <= c.Seen - c.Kept && c.WidebandSeen <= c.Seen &&
           c.FailedWideband <= c.WidebandSeen && c.FailedWideband <= c.Seen - c.Kept;
}
} // namespace

TRtCountsTable RtCountsOf(const TObjRtList& Points) {
    TRtCountsTable table{};
    for (size_t n = 0; n < table.size(); ++n)
        table[n] = Points.Items[n].Counts;
    return table;
}

void WriteRtCounts(TIniFile& Ini, const TObjRtList& Points) {
    WriteRtCounts(Ini, RtCountsOf(Points));
}

void WriteRtCounts(TIniFile& Ini, const TRtCountsTable& Counts) {
    Ini.EraseSection(kRtCountsSection);
    const bool wideband = std::any_of(Counts.begin(), Counts.end(),
                                      [](const TRtCounts& c) { return c.WidebandSeen > 0; });
    Ini.WriteString(kRtCountsSection, kFieldsKey, FieldNames(wideband).join(u','));
    for (size_t n = 0; n < Counts.size(); ++n) {
        const TRtCounts& c = Counts[n];
        if (c == TRtCounts{}) continue;
        QStringList values{QString::number(c.Seen), QString::number(c.Kept)};
        for (uint32_t f : c.Failed)
            values << QString::number(f);
        values << QString::number(c.Locked);
        if (wideband)
            values << QString::number(c.WidebandSeen) << QString::number(c.FailedWideband);
        Ini.WriteString(kRtCountsSection, RtKey(static_cast<int>(n)), values.join(u','));
    }
}

TRtCountsTable ReadRtCounts(const TIniFile& Ini) {
    TRtCountsTable table{};
    if (!Ini.SectionExists(kRtCountsSection)) return table;
    const QStringList fields = Ini.ReadString(kRtCountsSection, kFieldsKey, QString()).split(u',');
    for (int n = 0; n < kRtCount; ++n) {
        const QString text = Ini.ReadString(kRtCountsSection, RtKey(n), QString());
        if (text.isEmpty()) continue;
        const QStringList values = text.split(u',');
        if (values.size() != fields.size()) continue;
        TRtCounts counts;
        bool ok = true;
        for (qsizetype k = 0; k < fields.size() && ok; ++k) {
            uint32_t value = 0;
            ok = ReadCount(values[k], value);
            if (uint32_t* slot = Slot(counts, fields[k].trimmed())) *slot = value;
        }
        if (ok && Plausible(counts)) table[static_cast<size_t>(n)] = counts;
    }
    return table;
}
