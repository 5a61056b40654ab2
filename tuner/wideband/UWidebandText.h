#pragma once

#include "UWidebandParser.h"

#include <QByteArray>

// Controllers that print one reading a line: "14.70", "AFR 14.7", "L=1.002", "lambda: 0.98",
// with \r, \n or both after it. Lines longer than any reading, or holding control bytes, are
// garbage (a binary stream, a wrong speed); so are numbers no mixture can have.
class TWidebandTextParser : public IWidebandParser {
public:
    explicit TWidebandTextParser(double Stoichiometric) : Stoichiometric(Stoichiometric) {}

    void Feed(const uint8_t* Bytes, size_t Count, int64_t TimeMs,
              std::vector<TWidebandReading>& Out) override;
    void Reset() override;
    const TWidebandStreamStats& Stats() const override { return Counts; }
    // Bytes held for a line still to be ended.
    size_t PendingBytes() const { return static_cast<size_t>(Line.size()); }

    // The longest line a controller sends; anything longer is garbage.
    static constexpr int kMaxLine = 48;

protected:
    bool LostSync() const override;

private:
    double Stoichiometric;
    QByteArray Line;
    bool Garbled = false; // the line under way has a control byte or ran too long
    TWidebandStreamStats Counts;

    void EndLine(int64_t TimeMs, std::vector<TWidebandReading>& Out);
};

// Reads one line (without its end); false when it says nothing readable.
bool ParseWidebandLine(const QByteArray& Line, double Stoichiometric, TWidebandReading& Out);
