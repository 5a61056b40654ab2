#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class QDomElement;
class TIniFile;
class TStringGrid;
struct TXmlImportContext;

// One calibration of a firmware image: where it lies and which coefficients scale its cells.
class TCalibration {
public:
    bool IsLoaded = false;
    QString Name;
    int32_t Id = -1;
    QString IdCtp = QStringLiteral("00000000");
    int32_t ByteAdress = -1;
    int32_t ByteLength = 0;
    int32_t TypeTaring = 0;
    int32_t TypeTable = 0;
    double ValueStep = 1.0;
    double ValueOffset = 0.0;
    double ValueDivision = 1.0;
    double CoefRevMyl = 0.0;

    // One section of a map file.
    void OvmSave(TIniFile& ini, const QString& section) const;
    bool OvmLoad(const TIniFile& ini, const QString& section);

    // One row of the editor's grid (row 0 is the header).
    void GridSave(TStringGrid& grid, int indexRow) const;
    bool GridLoad(const TStringGrid& grid, int indexRow);

    // One element of a CTP XML map; false when a needed attribute is missing (reported) or a
    // value does not convert (the context is then marked aborted).
    bool XmlLoad(const QDomElement& xml, int32_t idConst, const QString& newName,
                 TXmlImportContext& context);

    // One section of an exported CTP INI map; false when the section does not describe a
    // usable calibration.
    bool IniLoad(const TIniFile& ini, int32_t idConst, const QString& section);
};

// The calibrations of one map, in insertion order.
class TCalibrationList {
public:
    std::vector<TCalibration> Items;

    void Add(const TCalibration& item) { Items.push_back(item); }
};

// Keeps digits, Latin letters, the space and everything from U+00C0 up; anything else becomes a
// space, runs of spaces collapse and the ends are trimmed.
QString NormalizeName(const QString& text);

// Reals as the user's regional settings write them; the other separator does not parse.
bool ParseRegionalReal(const QString& text, double& value);
// Decimal integers, or hexadecimal after "0x" or "0X" (eight digits at most).
bool ParseInteger(const QString& text, int32_t& value);
// Decimal integers only, with an optional sign.
bool ParseDecimalInteger(const QString& text, int32_t& value);
