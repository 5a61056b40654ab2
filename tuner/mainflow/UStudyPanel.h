#pragma once

#include "UObjLogItem.h"
#include "UStudySettings.h"

#include <QString>
#include <array>
#include <cstdint>

// One row of the learning panel: a condition, its switch and the values behind it.
struct TStudyPanelRow {
    QString Caption;
    QString Hint;
    bool TSettingsControl::*Setting = nullptr;
    bool TObjLogItem::*SampleFlag = nullptr;
    bool Enabled = true; // "Двигатель заведен" cannot be switched here
    // What the window shows; the initial texts until the first sample.
    QString Value1;
    QString Value2; // empty: the row has one value label
    uint32_t ValueColor = 0x808080;
    int Picture = -1; // -1 none yet, 0 not met, 1 met
    bool PictureVisible = false;
    bool Visible = true; // the wideband's row shows only while one is configured
};

// The rows: the nine conditions, then the wideband's.
inline constexpr size_t kStudyPanelRows = 10;
inline constexpr size_t kWidebandPanelRow = 9;

// "ДА" or "НЕТ".
QString YesNoText(bool Flag);

// The rows of the learning panel and the texts of the last sample.
class TStudyPanel {
public:
    std::array<TStudyPanelRow, kStudyPanelRows> Rows;

    TStudyPanel();
    // A wideband is configured (its row shows) and the fuel's stoichiometric ratio it reads in;
    // true when the row came or went.
    bool SetWideband(bool Configured, double StoichAfr);
    // Value texts, colours and pictures for one sample under the given switches.
    void ShowStudyStatus(const TObjLogItem& LogItem, const TSettingsControl& Control);

private:
    double StoichAfr = kEcuStoichAfr;
};

// What the wideband's row says of a sample's reading: lambda and AFR, or the controller's state.
QString WidebandStateText(uint8_t State);
