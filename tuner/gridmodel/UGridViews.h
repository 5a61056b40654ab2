#pragma once

#include "UFuncColor.h"

#include <QString>
#include <array>
#include <bitset>
#include <cstdint>

// The eight views of the operating-point grid and the ten buttons that choose them.

// The four large buttons, then the PCN column and the BCN column of small buttons.
enum class TViewButton {
    Rt,
    Koef,
    Pcn,
    Bcn,
    PcnLog,
    PcnProg,
    PcnDiff,
    BcnLog,
    BcnProg,
    BcnDiff,
};
inline constexpr int kViewButtonCount = 10;
using TViewButtons = std::bitset<kViewButtonCount>;

inline bool HasButton(const TViewButtons& Buttons, TViewButton Button) {
    return Buttons.test(static_cast<size_t>(Button));
}

// The source last chosen for the PCN and BCN views: learned, firmware or difference.
inline constexpr uint8_t kSourceLog = 36;
inline constexpr uint8_t kSourceProg = 72;
inline constexpr uint8_t kSourceDiff = 144;

struct TGridViewInfo {
    int Code = 0;
    QString MenuCaption;
    int FunctionKey = 0; // the menu item's shortcut F5..F12
    QString Title;
    TColor HeaderColor = 0;
    TViewButtons BoldButtons;
    bool Shift = false; // the shortcut is Shift with the function key
};

struct TViewButtonInfo {
    TViewButton Button = TViewButton::Rt;
    QString Caption;
    QString Hint; // empty: the button has none
};

// In menu order: 1, 2, 4, 8, 16, 32, 64, 128.
const std::array<TGridViewInfo, 8>& GridViews();
// Nullptr for a code that is not a view.
const TGridViewInfo* FindGridView(int Code);

// The previews of the tables the CTP export prepares: the values it would write, with their
// difference from the firmware shown as in the difference views. In the menu after the PCN
// and the BCN views.
inline constexpr int kViewPcnPrepared = 1024;
inline constexpr int kViewBcnPrepared = 2048;
const std::array<TGridViewInfo, 2>& PreparedGridViews();
bool IsPreparedView(int Code);
// The prepared view that follows view Code in the menu (16 and 128), or nullptr.
const TGridViewInfo* PreparedViewAfter(int Code);
// One of the eight views or a prepared one; nullptr for a code that is neither.
const TGridViewInfo* FindAnyGridView(int Code);

const std::array<TViewButtonInfo, kViewButtonCount>& ViewButtons();
// The view a button selects; "ПЦН" and "БЦН" follow the last chosen source.
int ViewForButton(TViewButton Button, uint8_t LastSourceGroup);
// The source a view sets; views 1 and 2 keep the current one.
uint8_t SourceGroupOf(int Code, uint8_t LastSourceGroup);
