#include "UWidebandText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// The mixtures an engine can have: leaner reads as free air, richer as a fault.
constexpr double kLambdaMin = 0.5;
constexpr double kLambdaMax = 2.5;
// Without a label a number is lambda below this and AFR above: lambdas of a running engine stay
// under 2.5 and AFRs of any fuel over 6, so the two ranges never meet.
constexpr double kLambdaOrAfr = 4.0;
constexpr double kMaxErrorCode = 9999;
// Bad lines since the last good one that mean the stream is no text of readings; bytes of a
// binary stream or a wrong speed seldom hold a line end, so long runs count too.
constexpr uint64_t kNoSyncLines = 3;
constexpr uint64_t kNoSyncBytes = 3 * TWidebandTextParser::kMaxLine;

bool Control(uint8_t b) {
    return (b < 0x20 && b != '\t') || b == 0x7F;
}
} // namespace

bool ParseWidebandLine(const QByteArray& Line, double Stoichiometric, TWidebandReading& Out) {
    const QString text = QString::fromUtf8(Line).trimmed().toLower();
    static const QRegularExpression number(QStringLiteral("[-+]?\\d+(?:[.,]\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    // The words around the number: a label before it ("AFR 14.7") or a unit after it.
    QString label =
        m.hasMatch() ? (text.left(m.capturedStart()) + u' ' + text.mid(m.capturedEnd())).trimmed()
                     : text;
    bool ok = false;
    const double value = m.hasMatch() ? m.captured().replace(u',', u'.').toDouble(&ok) : 0;

    // Status words some controllers print instead of a number while the sensor is not ready.
    if (text.contains(QLatin1String("warm")) || text.contains(QLatin1String("heat"))) {
        Out.State = TWidebandState::Warming;
        Out.WarmupPercent = ok && text.contains(u'%') ? std::clamp(value, 0.0, 100.0) : 0;
        return true;
    }
    if (text.contains(QLatin1String("err")) || text.contains(QLatin1String("fault"))) {
        Out.State = TWidebandState::Error;
        // A code no controller has (a garbled line) is no code.
        Out.ErrorCode =
            ok && value >= 0 && value <= kMaxErrorCode ? static_cast<int32_t>(value) : 0;
        return true;
    }
    if (!ok || Stoichiometric <= 0) return false;

    // A label says which it is; a bare number is told by its range.
    static const QRegularExpression lambdaLabel(
        QStringLiteral("(?:^|\\W)(?:lambda|lam|l)(?:\\W|$)|\u03bb"));
    bool isLambda = value < kLambdaOrAfr;
    if (label.contains(QLatin1String("afr")) || label.contains(QLatin1String("a/f")))
        isLambda = false;
    else if (lambdaLabel.match(label).hasMatch())
        isLambda = true;
    else if (!label.remove(u'=').remove(u':').trimmed().isEmpty())
        return false; // an unknown label: a reading of something else
    const double lambda = isLambda ? value : value / Stoichiometric;
    if (!(lambda >= kLambdaMin && lambda <= kLambdaMax)) return false;
    Out.State = TWidebandState::Valid;
    Out.Lambda = lambda;
    Out.Afr = lambda * Stoichiometric;
    return true;
}

void TWidebandTextParser::Reset() {
    Line.clear();
    Garbled = false;
}

bool TWidebandTextParser::LostSync() const {
    return Counts.BadFramesSinceGood >= kNoSyncLines || Counts.BadBytesSinceGood >= kNoSyncBytes;
}

void TWidebandTextParser::Feed(const uint8_t* Bytes, size_t Count, int64_t TimeMs,
                               std::vector<TWidebandReading>& Out) {
    Counts.Bytes += Count;
    for (size_t i = 0; i < Count; ++i) {
        const uint8_t b = Bytes[i];
        if (b == '\n' || b == '\r') {
            EndLine(TimeMs, Out);
            continue;
        }
        if (Garbled) {
            ++Counts.BadBytes;
            ++Counts.BadBytesSinceGood;
            continue;
        }
        if (Control(b) || Line.size() >= kMaxLine) {
            Garbled = true;
            Counts.BadBytes += static_cast<uint64_t>(Line.size()) + 1;
            Counts.BadBytesSinceGood += static_cast<uint64_t>(Line.size()) + 1;
            Line.clear();
            continue;
        }
        Line.append(static_cast<char>(b));
    }
}

void TWidebandTextParser::EndLine(int64_t TimeMs, std::vector<TWidebandReading>& Out) {
    const bool garbled = Garbled;
    Garbled = false;
    if (!garbled && Line.trimmed().isEmpty()) {
        Line.clear();
        return; // the second half of \r\n, or a blank line
    }
    TWidebandReading reading;
    if (!garbled && ParseWidebandLine(Line, Stoichiometric, reading)) {
        reading.TimeMs = TimeMs;
        Out.push_back(reading);
        ++Counts.Frames;
        ++Counts.Readings;
        Counts.BadBytesSinceGood = Counts.BadFramesSinceGood = 0;
    } else {
        if (!garbled) {
            Counts.BadBytes += static_cast<uint64_t>(Line.size());
            Counts.BadBytesSinceGood += static_cast<uint64_t>(Line.size());
        }
        ++Counts.BadFrames;
        ++Counts.BadFramesSinceGood;
    }
    Line.clear();
}
