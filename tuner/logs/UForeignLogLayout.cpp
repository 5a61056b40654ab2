#include "UForeignLogLayout.h"

#include "AppDir.h"
#include "TextCodec.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace {
using L = TObjLogItem;

struct TNamedField {
    const char* Name;
    TLogField Field;
};

// The measured values and flags of a sample. The point, the conditions and the learning mark
// are the tuner's own judgement and never come from another program's log.
const TNamedField kFields[] = {
    {"CounterTime", &L::CounterTime},
    {"ItemTWAT", &L::ItemTWAT},
    {"ItemTAIR", &L::ItemTAIR},
    {"ItemSpeed", &L::ItemSpeed},
    {"ItemVoltage", &L::ItemVoltage},
    {"ItemDros", &L::ItemDros},
    {"ItemYOZ", &L::ItemYOZ},
    {"ItemRPM", &L::ItemRPM},
    {"ItemRPM_hh", &L::ItemRPM_hh},
    {"ItemRPM_hh_want", &L::ItemRPM_hh_want},
    {"ItemRHH", &L::ItemRHH},
    {"ItemRHH_want", &L::ItemRHH_want},
    {"ItemO2Voltage", &L::ItemO2Voltage},
    {"ItemALF", &L::ItemALF},
    {"ItemKoef", &L::ItemKoef},
    {"ItemTimeInject", &L::ItemTimeInject},
    {"ItemFlowAirMass", &L::ItemFlowAirMass},
    {"ItemFlowAirCycle", &L::ItemFlowAirCycle},
    {"ItemFlowFuelHourly", &L::ItemFlowFuelHourly},
    {"ItemFlowFuelTrack", &L::ItemFlowFuelTrack},
    {"FlagO2Start", &L::FlagO2Start},
    {"FlagO2Heat", &L::FlagO2Heat},
    {"FlagEngine", &L::FlagEngine},
    {"FlagHH", &L::FlagHH},
    {"FlagReachPower", &L::FlagReachPower},
    {"FlagFuelBlock", &L::FlagFuelBlock},
    {"FlagO2Zone", &L::FlagO2Zone},
    {"FlagDetonationZone", &L::FlagDetonationZone},
    {"FlagAdsorber", &L::FlagAdsorber},
    {"FlagO2Save", &L::FlagO2Save},
    {"FlagLastHH", &L::FlagLastHH},
    {"FlagHHNonBlock", &L::FlagHHNonBlock},
    {"FlagLastDetonationZone", &L::FlagLastDetonationZone},
    {"FlagLastAdsorber", &L::FlagLastAdsorber},
    {"FlagDetonation", &L::FlagDetonation},
    {"FlagO2LastStatus", &L::FlagO2LastStatus},
    {"FlagO2Status", &L::FlagO2Status},
};

const TNamedField* FindField(const QString& name) {
    for (const TNamedField& f : kFields)
        if (name == QLatin1String(f.Name)) return &f;
    return nullptr;
}

bool FindKind(const QString& text, TForeignKind& kind) {
    static const std::pair<const char*, TForeignKind> kinds[] = {
        {"real", TForeignKind::Real},
        {"integer", TForeignKind::Integer},
        {"flag", TForeignKind::Flag},
        {"seconds", TForeignKind::Seconds},
    };
    for (const auto& [name, k] : kinds)
        if (text == QLatin1String(name)) {
            kind = k;
            return true;
        }
    return false;
}

// Reals go into float fields, flags into Boolean ones, whole numbers and seconds into the
// integer ones.
bool KindFits(TForeignKind kind, const TLogField& field) {
    const bool isBool = std::holds_alternative<bool TObjLogItem::*>(field);
    const bool isFloat = std::holds_alternative<float TObjLogItem::*>(field);
    switch (kind) {
    case TForeignKind::Real:
        return isFloat;
    case TForeignKind::Flag:
        return isBool;
    default:
        return !isBool && !isFloat;
    }
}

struct TLayoutStart {
    size_t Index;
    int Line;
};
} // namespace

const std::vector<QString>& ForeignRequiredFields() {
    static const std::vector<QString> fields = {
        QStringLiteral("ItemDros"),       QStringLiteral("ItemYOZ"),
        QStringLiteral("ItemRPM"),        QStringLiteral("ItemKoef"),
        QStringLiteral("ItemTimeInject"), QStringLiteral("ItemFlowAirCycle"),
        QStringLiteral("FlagDetonation"),
    };
    return fields;
}

namespace {
// A line "caption | field | kind [| inverted]" of a layout; false with the reason.
bool ParseColumnLine(const QString& line, TForeignColumn& column, QString& why) {
    QStringList parts = line.split(u'|');
    for (QString& part : parts)
        part = part.trimmed();
    if (parts.size() < 3 || parts.size() > 4) {
        why = QStringLiteral("ожидается \"заголовок | поле | вид\", у флага можно "
                             "\"| inverted\" в конце");
        return false;
    }
    column.Caption = parts[0];
    if (column.Caption.isEmpty()) {
        why = QStringLiteral("пустой заголовок");
        return false;
    }
    const TNamedField* field = FindField(parts[1]);
    if (!field) {
        why = QStringLiteral("неизвестное поле \"%1\"").arg(parts[1]);
        return false;
    }
    column.FieldName = parts[1];
    column.Field = field->Field;
    if (!FindKind(parts[2], column.Kind)) {
        why = QStringLiteral("неизвестный вид \"%1\" (real, integer, flag, seconds)").arg(parts[2]);
        return false;
    }
    if (!KindFits(column.Kind, column.Field)) {
        why = QStringLiteral("вид \"%1\" не подходит полю %2").arg(parts[2], column.FieldName);
        return false;
    }
    if (parts.size() == 4) {
        if (parts[3] != QLatin1String("inverted")) {
            why = QStringLiteral("\"%1\" в конце строки: там может быть только inverted")
                      .arg(parts[3]);
            return false;
        }
        if (column.Kind != TForeignKind::Flag) {
            why = QStringLiteral("inverted бывает только у вида flag");
            return false;
        }
        column.Inverted = true;
    }
    return true;
}

// The fields without which a sample can be neither placed in its point nor learned from, that
// the layout lacks.
QStringList MissingRequiredFields(const TForeignLayout& layout) {
    QStringList missing;
    for (const QString& name : ForeignRequiredFields()) {
        const bool has =
            std::any_of(layout.Columns.cbegin(), layout.Columns.cend(),
                        [&name](const TForeignColumn& c) { return c.FieldName == name; });
        if (!has) missing << name;
    }
    return missing;
}
} // namespace

bool ParseForeignLayouts(const QString& text, const QString& source, TForeignLayoutTable& table,
                         QString* error) {
    TForeignLayoutTable result = table;
    std::vector<TLayoutStart> added;
    const QStringList lines = SplitLines(text);
    auto fail = [&](int line, const QString& what) {
        if (error) *error = QStringLiteral("%1, строка %2: %3").arg(source).arg(line).arg(what);
        return false;
    };
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;

        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.isEmpty()) return fail(lineNo, QStringLiteral("пустое название формата"));
            const bool known =
                std::any_of(result.Layouts.cbegin(), result.Layouts.cend(),
                            [&name](const TForeignLayout& l) { return l.Name == name; });
            if (known) return fail(lineNo, QStringLiteral("формат \"%1\" уже есть").arg(name));
            result.Layouts.push_back(TForeignLayout{name, {}});
            added.push_back({result.Layouts.size() - 1, lineNo});
            continue;
        }
        if (added.empty())
            return fail(lineNo,
                        QStringLiteral("заголовок до названия формата в квадратных скобках"));

        TForeignColumn column;
        if (QString why; !ParseColumnLine(line, column, why)) return fail(lineNo, why);
        TForeignLayout& layout = result.Layouts[added.back().Index];
        const bool twice =
            std::any_of(layout.Columns.cbegin(), layout.Columns.cend(),
                        [&column](const TForeignColumn& c) { return c.Caption == column.Caption; });
        if (twice)
            return fail(lineNo, QStringLiteral("заголовок \"%1\" уже есть в формате \"%2\"")
                                    .arg(column.Caption, layout.Name));
        layout.Columns.push_back(std::move(column));
    }

    // Without these a sample can be neither placed in its point nor learned from.
    for (const TLayoutStart& start : added) {
        const TForeignLayout& layout = result.Layouts[start.Index];
        const QStringList missing = MissingRequiredFields(layout);
        if (!missing.isEmpty())
            return fail(start.Line, QStringLiteral("в формате \"%1\" нет полей %2")
                                        .arg(layout.Name, missing.join(QStringLiteral(", "))));
    }
    table = std::move(result);
    return true;
}

QStringList ForeignLayoutFiles() {
    const QString name = QLatin1String(kForeignLayoutFile);
    QStringList files;
    const QString shipped = FindShippedFile(name);
    if (!shipped.isEmpty()) files << shipped;
    const QString own = GetAppDir() + name;
    if (QFileInfo(own).isFile()) {
        const QString canonical = QFileInfo(own).canonicalFilePath();
        if (shipped.isEmpty() || QFileInfo(shipped).canonicalFilePath() != canonical) files << own;
    }
    return files;
}

bool LoadForeignLayouts(TForeignLayoutTable& table, QString* error) {
    const QStringList files = ForeignLayoutFiles();
    if (files.isEmpty()) {
        if (error)
            *error = QStringLiteral("Не найдена таблица заголовков чужих логов (%1)")
                         .arg(QLatin1String(kForeignLayoutFile));
        return false;
    }
    TForeignLayoutTable result;
    for (const QString& file : files) {
        QString text, readError;
        if (!ReadTextFile(file, text, &readError)) {
            if (error) *error = QStringLiteral("%1: %2").arg(file, readError);
            return false;
        }
        if (!ParseForeignLayouts(text, file, result, error)) return false;
    }
    table = std::move(result);
    return true;
}
