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
};

// "ДА" or "НЕТ".
QString YesNoText(bool Flag);

// The nine rows of the learning panel and the texts of the last sample.
class TStudyPanel {
public:
    std::array<TStudyPanelRow, 9> Rows;

    TStudyPanel();
    // Value texts, colours and pictures for one sample under the given switches.
    void ShowStudyStatus(const TObjLogItem& LogItem, const TSettingsControl& Control);
};
