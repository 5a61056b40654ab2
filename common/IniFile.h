#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// An INI file with the behaviour of the Windows profile functions: section and key names
// without regard to letter case, values trimmed with one pair of enclosing double quotes
// removed (a value that would lose blanks or quotes that way is written quoted, so every
// one-line value reads back as written), a write updates the key in place and leaves every other
// line as it was, sections listed in file order. Text is read and written with the rules of
// TextCodec.
class TIniFile {
public:
    TIniFile() = default;
    // Loads the file when it exists; a missing file is an empty INI bound to that path.
    explicit TIniFile(const QString& path);

    // False with the reason when the file exists but cannot be read.
    bool Load(const QString& path, QString* error = nullptr);
    void LoadFromText(const QString& text);
    // Writes atomically to the bound path; false with the reason when it cannot.
    bool Save(QString* error = nullptr);
    bool SaveAs(const QString& path, QString* error = nullptr);

    const QString& Path() const { return FilePath; }
    bool FileExisted() const { return Existed; }
    QString ToText() const;

    QStringList SectionNames() const;
    QStringList KeyNames(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool KeyExists(const QString& section, const QString& key) const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
    int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
    // An integer: 0 is false, any other number true.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int64_t value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // The integer reading of the profile functions, usable on any text.
    static bool ParseInteger(const QString& text, int32_t& value);

private:
    struct TLine {
        QString Raw;
        QString Key; // lower-case, trimmed; empty when the line holds no key
        QString Value;
    };
    struct TSection {
        QString Name; // as written in the file; empty for the lines before the first header
        bool HasHeader = false;
        std::vector<TLine> Lines; // the header line excluded
    };

    static TLine ParseLine(const QString& raw);
    int FindSection(const QString& section) const;
    const TLine* FindKey(const QString& section, const QString& key) const;
    void Reindex();

    QString FilePath;
    bool Existed = false;
    std::vector<TSection> Sections;
    QHash<QString, int> SectionIndex; // lower-case name -> first section with it
};
