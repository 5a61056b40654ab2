#include "CliPrepare.h"

#include "CliOutput.h"

namespace {
// A whole number in Low..High, or false.
bool TakeNumber(QStringList& args, const QString& name, int32_t low, int32_t high, bool& present,
                int32_t& value, QString* error) {
    QString text;
    if (!TakeOption(args, name, text, present)) {
        if (error) *error = QStringLiteral("%1 lacks its value").arg(name);
        return false;
    }
    if (!present) return true;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high) {
        if (error)
            *error = QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"")
                         .arg(name)
                         .arg(low)
                         .arg(high)
                         .arg(text);
        return false;
    }
    value = v;
    return true;
}
} // namespace

bool TakePrepareOptions(QStringList& Args, TPrepareOptions& Options, QString* Error) {
    TPrepareOptions o = Options;
    if (!TakeNumber(Args, QStringLiteral("--fill"), kFillRadiusMin, kFillRadiusMax, o.Fill,
                    o.FillRadius, Error) ||
        !TakeNumber(Args, QStringLiteral("--limit"), kLimitPercentMin, kLimitPercentMax, o.Limit,
                    o.LimitPercent, Error))
        return false;
    o.NodeFit = TakeFlag(Args, QStringLiteral("--node-fit")) || o.NodeFit;
    o.TrustedOnly = TakeFlag(Args, QStringLiteral("--trusted-only")) || o.TrustedOnly;
    o.Smooth = TakeFlag(Args, QStringLiteral("--smooth")) || o.Smooth;
    Options = o;
    return true;
}
