#include "CliOutput.h"

#include "CliCommands.h"

#include <cstdio>

extern const TCliCommand kCliCommands[];
extern const int kCliCommandCount;

void Out(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

void Err(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

void OutJson(const QJsonObject& object) {
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

bool TakeFlag(QStringList& args, const QString& flag) {
    return args.removeAll(flag) > 0;
}

bool TakeOption(QStringList& args, const QString& name, QString& value, bool& present) {
    present = false;
    const qsizetype at = args.indexOf(name);
    if (at < 0) return true;
    present = true;
    if (at + 1 >= args.size() || args[at + 1].startsWith(QLatin1String("--"))) return false;
    value = args[at + 1];
    args.remove(at, 2);
    return true;
}

int UsageError(const QString& message, const char* command) {
    if (!message.isEmpty()) Err(QStringLiteral("orvalis-cli: ") + message);
    Err(QStringLiteral("Usage:"));
    for (int i = 0; i < kCliCommandCount; ++i) {
        if (command && qstrcmp(kCliCommands[i].Name, command) != 0) continue;
        const QStringList lines = QString::fromUtf8(kCliCommands[i].Usage).split(u'\n');
        for (qsizetype k = 0; k < lines.size(); ++k)
            Err((k == 0 ? QStringLiteral("  orvalis-cli ") : QStringLiteral("  ")) + lines[k]);
    }
    return 2;
}
