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

// The eight views by the codes the setting GridStatus stores them with; any other code shows
// the hits.
enum class TGridView : int32_t {
    Hits = 1,
    Koef = 2,
    PcnLog = 4,
    PcnProg = 8,
    PcnDiff = 16,
    BcnLog = 32,
    BcnProg = 64,
    BcnDiff = 128,
    // The export's prepared tables (a preview of what the CTP export writes).
    PcnPrepared = 1024,
    BcnPrepared = 2048,
};
constexpr int CodeOf(TGridView View) {
    return static_cast<int>(View);
}
// The view of a stored code, or of no view (the switches' default) when the code is none.
constexpr TGridView GridViewOf(int Code) {
    return static_cast<TGridView>(Code);
}

// The source last chosen for the PCN and BCN views: learned, firmware or difference (by the
// original program's codes).
enum class TSourceGroup : uint8_t { Log = 36, Prog = 72, Diff = 144 };
inline constexpr TSourceGroup kSourceLog = TSourceGroup::Log;
inline constexpr TSourceGroup kSourceProg = TSourceGroup::Prog;
inline constexpr TSourceGroup kSourceDiff = TSourceGroup::Diff;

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
inline constexpr int kViewPcnPrepared = CodeOf(TGridView::PcnPrepared);
inline constexpr int kViewBcnPrepared = CodeOf(TGridView::BcnPrepared);
const std::array<TGridViewInfo, 2>& PreparedGridViews();
bool IsPreparedView(int Code);
// The prepared view that follows view Code in the menu (16 and 128), or nullptr.
const TGridViewInfo* PreparedViewAfter(int Code);
// One of the eight views or a prepared one; nullptr for a code that is neither.
const TGridViewInfo* FindAnyGridView(int Code);

const std::array<TViewButtonInfo, kViewButtonCount>& ViewButtons();
// The view a button selects; "ПЦН" and "БЦН" follow the last chosen source.
int ViewForButton(TViewButton Button, TSourceGroup LastSourceGroup);
// The source a view sets; views 1 and 2 keep the current one.
TSourceGroup SourceGroupOf(int Code, TSourceGroup LastSourceGroup);
