#include "IniFile.h"

#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>

TIniFile::TIniFile(const QString& path) {
    Load(path);
}

bool TIniFile::Load(const QString& path, QString* error) {
    FilePath = path;
    Sections.clear();
    SectionIndex.clear();
    Existed = QFileInfo::exists(path);
    if (!Existed) return true;
    QString text;
    if (!ReadTextFile(path, text, error)) return false;
    LoadFromText(text);
    return true;
}

void TIniFile::LoadFromText(const QString& text) {
    Sections.clear();
    Sections.push_back(TSection{});
    for (const QString& raw : SplitLines(text)) {
        const QString t = raw.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            TSection s;
            s.Name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            s.HasHeader = true;
            s.Lines.push_back(TLine{raw, QString(), QString()}); // header kept as line 0
            Sections.push_back(std::move(s));
            continue;
        }
        Sections.back().Lines.push_back(ParseLine(raw));
    }
    Reindex();
}

TIniFile::TLine TIniFile::ParseLine(const QString& raw) {
    TLine line{raw, QString(), QString()};
    const qsizetype eq = raw.indexOf(u'=');
    if (eq <= 0) return line;
    const QString key = raw.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(u';')) return line;
    line.Key = key.toLower();
    QString value = raw.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.mid(1, value.size() - 2);
    line.Value = value;
    return line;
}

void TIniFile::Reindex() {
    SectionIndex.clear();
    for (int i = 0; i < static_cast<int>(Sections.size()); ++i) {
        if (!Sections[static_cast<size_t>(i)].HasHeader) continue;
        const QString lower = Sections[static_cast<size_t>(i)].Name.toLower();
        if (!SectionIndex.contains(lower)) SectionIndex.insert(lower, i);
    }
}

QString TIniFile::ToText() const {
    QStringList lines;
    for (const TSection& s : Sections)
        for (const TLine& l : s.Lines)
            lines.append(l.Raw);
    return JoinLinesCrLf(lines);
}

bool TIniFile::Save(QString* error) {
    return SaveAs(FilePath, error);
}

bool TIniFile::SaveAs(const QString& path, QString* error) {
    if (!WriteTextFileAtomic(path, ToText(), error)) return false;
    FilePath = path;
    Existed = true;
    return true;
}

QStringList TIniFile::SectionNames() const {
    QStringList names;
    for (const TSection& s : Sections)
        if (s.HasHeader) names.append(s.Name);
    return names;
}

int TIniFile::FindSection(const QString& section) const {
    return SectionIndex.value(section.trimmed().toLower(), -1);
}

QStringList TIniFile::KeyNames(const QString& section) const {
    QStringList keys;
    const int si = FindSection(section);
    if (si < 0) return keys;
    for (const TLine& l : Sections[static_cast<size_t>(si)].Lines)
        if (!l.Key.isEmpty()) keys.append(l.Raw.left(l.Raw.indexOf(u'=')).trimmed());
    return keys;
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(section) >= 0;
}

const TIniFile::TLine* TIniFile::FindKey(const QString& section, const QString& key) const {
    const int si = FindSection(section);
    if (si < 0) return nullptr;
    const QString lower = key.trimmed().toLower();
    for (const TLine& l : Sections[static_cast<size_t>(si)].Lines)
        if (!l.Key.isEmpty() && l.Key == lower) return &l;
    return nullptr;
}

bool TIniFile::KeyExists(const QString& section, const QString& key) const {
    return FindKey(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const TLine* l = FindKey(section, key);
    return l ? l->Value : def;
}

bool TIniFile::ParseInteger(const QString& text, int32_t& value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool negative = false;
    if (t.front() == u'-' || t.front() == u'+') {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return false;
    for (QChar c : t) {
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128
                                   : (c.isDigit() && c.unicode() < 128) ||
                                         (c.toLower() >= u'a' && c.toLower() <= u'f');
        if (!ok) return false;
    }
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok) return false;
    if (base == 16) {
        // Eight hex digits fill the 32 bits, as the profile functions read them.
        if (magnitude > 0xFFFFFFFFull) return false;
        const auto bits = static_cast<uint32_t>(magnitude);
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
    const TLine* l = FindKey(section, key);
    int32_t v = def;
    if (l && ParseInteger(l->Value, v)) return v;
    return def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

namespace {
// A value that would not read back as it is (blanks at an end are trimmed, one pair of enclosing
// quotes is taken off) goes inside one pair of quotes; any other value is written as it is.
QString StoredValue(const QString& value) {
    if (value.isEmpty()) return value;
    const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    if (quoted || value.front().isSpace() || value.back().isSpace()) return u'"' + value + u'"';
    return value;
}
} // namespace

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString raw = key + u'=' + StoredValue(value);
    int si = FindSection(section);
    if (si < 0) {
        if (Sections.empty()) Sections.push_back(TSection{});
        TSection s;
        s.Name = section;
        s.HasHeader = true;
        s.Lines.push_back(TLine{u'[' + section + u']', QString(), QString()});
        s.Lines.push_back(ParseLine(raw));
        Sections.push_back(std::move(s));
        Reindex();
        return;
    }
    TSection& s = Sections[static_cast<size_t>(si)];
    const QString lower = key.trimmed().toLower();
    size_t lastKey = 0; // the header line, or the last line holding a key
    for (size_t i = 0; i < s.Lines.size(); ++i) {
        if (s.Lines[i].Key.isEmpty()) continue;
        if (s.Lines[i].Key == lower) {
            s.Lines[i] = ParseLine(raw);
            return;
        }
        lastKey = i;
    }
    s.Lines.insert(s.Lines.begin() +
                       static_cast<std::ptrdiff_t>(std::min(lastKey + 1, s.Lines.size())),
                   ParseLine(raw));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int64_t value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString& section) {
    const QString lower = section.trimmed().toLower();
    for (size_t i = Sections.size(); i-- > 0;)
        if (Sections[i].HasHeader && Sections[i].Name.toLower() == lower)
            Sections.erase(Sections.begin() + static_cast<std::ptrdiff_t>(i));
    Reindex();
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    const int si = FindSection(section);
    if (si < 0) return;
    auto& lines = Sections[static_cast<size_t>(si)].Lines;
    const QString lower = key.trimmed().toLower();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Key == lower) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}
