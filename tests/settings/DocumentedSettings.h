/*
 * Ties each section and key to a type letter, a default text and a function that finds the
 * matching member in a given TObjSettings. A caller can walk the list, choose its handling by
 * Type, compare the saved text with Default and reach the value through Field without naming the
 * member. Limits and a step are filled in only for keys that have a spin field. The table is built
 * once and handed out read-only, so users of it share the same rows.
 */
#pragma once

// Every key of config.ini as the documentation lists it, written apart from the product's
// table so that a slip in either (a key, a default, a limit, the member it fills) shows.

#include "UObjSettings.h"

#include <vector>

// Rows are brace-initialised in member order, so a new member belongs at the end with a default
// value; put in the middle it would shift the rows. An empty Default means that the documented
// text is empty, as for Device, while null means there is no fixed text to compare. UnpackerProg
// is plain text with a null default, since its path is built from the program folder.
struct TDocumentedSetting {
    // The section does not always name the member's group: Condition is stored under Wideband but
    // fills Control.Wideband.
    const char* Section;
    // Dots are part of the key in the file, though the member name drops them: TimeOuts.Query
    // fills TimeOutsQuery. ExportedValues is a base name, and its single row stands for the
    // numbered keys ExportedValues.0 to ExportedValues.48.
    const char* Key;
    // 'i' integer, 'b' boolean, 't' text, 'f' folder; 'c' the log columns, 'd' IsDefault.
    char Type;
    // What a first save writes; null where the default is computed (folders, placement).
    const char* Default;
    // Gives the address of the member inside the object passed in, valid as long as that object
    // lives. The type is lost, so the caller must cast back to the member's own type, guided by
    // Type. The lambdas capture nothing and state void* as their return type; without both they
    // would not convert to this function pointer.
    void* (*Field)(TObjSettings&);
    // The settings window's spin field; Step 0: the window has none for the key.
    int Min = 0;
    // Min and Max have a meaning only when Step is not 0. AttempQuery has a real lower limit of 0,
    // so a zero limit cannot mark a key without a field.
    int Max = 0;
    // Max need not lie a whole number of steps above Min: for TimeOuts.Query, (4500 - 50) / 20 is
    // 222.5.
    int Step = 0;
};

// clang-format off
inline const std::vector<TDocumentedSetting>& DocumentedSettings() {
    using S = TObjSettings&;
    // Filled on the first call and kept until the program ends. S is a reference type on purpose:
    // with a copy, each lambda would return the address of an object already destroyed. As an
    // example, the Twat row has the default 80 and a field running from -40 to 120 in tens.
    static const std::vector<TDocumentedSetting> list = {
        {"ComPort", "Speed", 'i', "10400", [](S s) -> void* { return &s.ComPort.Speed; }},
        {"ComPort", "SpeedDiag", 'i', "10400", [](S s) -> void* { return &s.ComPort.SpeedDiag; }},
        {"ComPort", "Port", 'i', "1", [](S s) -> void* { return &s.ComPort.Port; }},
        {"ComPort", "AttempQuery", 'i', "3", [](S s) -> void* { return &s.ComPort.AttempQuery; }, 0, 99, 1},
        {"ComPort", "AttempRecconect", 'i', "3", [](S s) -> void* { return &s.ComPort.AttempRecconect; }, 0, 99, 1},
        {"ComPort", "TimeOuts.Query", 'i', "100", [](S s) -> void* { return &s.ComPort.TimeOutsQuery; }, 50, 4500, 20},
        {"ComPort", "TimeOuts.Write", 'i', "300", [](S s) -> void* { return &s.ComPort.TimeOutsWrite; }, 100, 5000, 20},
        {"ComPort", "TimeOuts.Read", 'i', "300", [](S s) -> void* { return &s.ComPort.TimeOutsRead; }, 100, 5000, 20},
        {"ComPort", "Device", 't', "", [](S s) -> void* { return &s.ComPort.Device; }},
        {"Debug", "Enabled", 'b', "0", [](S s) -> void* { return &s.Debug.Enabled; }},
        {"Debug", "SaveComLog", 'b', "0", [](S s) -> void* { return &s.Debug.SaveComLog; }},
        {"Debug", "DebugDiagThread", 'b', "0", [](S s) -> void* { return &s.Debug.DebugDiagThread; }},
        {"Debug", "DataInterval", 'i', "100", [](S s) -> void* { return &s.Debug.DataInterval; }, 50, 10000, 100},
        {"InterfaceUser", "Form.PositionX", 'i', nullptr, [](S s) -> void* { return &s.InterfaceUser.FormPositionX; }},
        {"InterfaceUser", "Form.PositionY", 'i', nullptr, [](S s) -> void* { return &s.InterfaceUser.FormPositionY; }},
        {"InterfaceUser", "Form.Width", 'i', nullptr, [](S s) -> void* { return &s.InterfaceUser.FormWidth; }},
        {"InterfaceUser", "Form.Height", 'i', nullptr, [](S s) -> void* { return &s.InterfaceUser.FormHeight; }},
        {"InterfaceUser", "Form.Maximize", 'b', "0", [](S s) -> void* { return &s.InterfaceUser.FormMaximize; }},
        {"InterfaceUser", "GridStatus", 'i', "1", [](S s) -> void* { return &s.InterfaceUser.GridStatus; }},
        {"InterfaceUser", "LiveChart", 'b', "0", [](S s) -> void* { return &s.InterfaceUser.LiveChart; }},
        {"InterfaceUser", "Grid.TrustMarks", 'b', "0", [](S s) -> void* { return &s.InterfaceUser.TrustMarks; }},
        {"Study", "MinHit", 'i', "5", [](S s) -> void* { return &s.Study.MinHit; }, 2, 20, 1},
        {"Study", "Twat", 'i', "80", [](S s) -> void* { return &s.Study.Twat; }, -40, 120, 10},
        {"Study", "RpmDros.CycleCount", 'i', "4", [](S s) -> void* { return &s.Study.RpmDrosCycleCount; }, 1, 10, 1},
        {"Study", "RpmDros.RadiusRPM", 'i', "100", [](S s) -> void* { return &s.Study.RpmDrosRadiusRPM; }, 50, 100, 10},
        {"Study", "RpmDros.RadiusDros", 'i', "100", [](S s) -> void* { return &s.Study.RpmDrosRadiusDros; }, 0, 100, 10},
        {"Study", "O2.CycleCount", 'i', "3", [](S s) -> void* { return &s.Study.O2CycleCount; }, 2, 20, 1},
        {"Study", "O2.CountSwitch", 'i', "1", [](S s) -> void* { return &s.Study.O2CountSwitch; }},
        {"Study", "O2.LastCycle", 'b', "1", [](S s) -> void* { return &s.Study.O2LastCycle; }},
        {"Study", "AdsorberTail", 'i', "0", [](S s) -> void* { return &s.Study.AdsorberTail; }, 0, 30, 1},
        {"Control", "EngineWork", 'b', "1", [](S s) -> void* { return &s.Control.EngineWork; }},
        {"Control", "StanRpmDros", 'b', "1", [](S s) -> void* { return &s.Control.StanRpmDros; }},
        {"Control", "RadiusRpmDros", 'b', "1", [](S s) -> void* { return &s.Control.RadiusRpmDros; }},
        {"Control", "StanO2", 'b', "1", [](S s) -> void* { return &s.Control.StanO2; }},
        {"Control", "O2Start", 'b', "1", [](S s) -> void* { return &s.Control.O2Start; }},
        {"Control", "Alf", 'b', "1", [](S s) -> void* { return &s.Control.Alf; }},
        {"Control", "TWAT", 'b', "1", [](S s) -> void* { return &s.Control.TWAT; }},
        {"Control", "Adsorber", 'b', "1", [](S s) -> void* { return &s.Control.Adsorber; }},
        {"Control", "Fuel", 'b', "1", [](S s) -> void* { return &s.Control.Fuel; }},
        {"Pathes", "CtpProgram", 'f', nullptr, [](S s) -> void* { return &s.Pathes.CtpProgram; }},
        {"Pathes", "LogDir", 'f', nullptr, [](S s) -> void* { return &s.Pathes.LogDir; }},
        {"Pathes", "ExportCte", 'f', nullptr, [](S s) -> void* { return &s.Pathes.ExportCte; }},
        {"Pathes", "SessionDir", 'f', nullptr, [](S s) -> void* { return &s.Pathes.SessionDir; }},
        {"Pathes", "NewMapPath", 'f', nullptr, [](S s) -> void* { return &s.Pathes.NewMapPath; }},
        {"Session", "AutoOpen", 'b', "1", [](S s) -> void* { return &s.Session.AutoOpen; }},
        {"Session", "LastName", 't', "", [](S s) -> void* { return &s.Session.LastName; }},
        {"Session", "MaxCount", 'i', "20", [](S s) -> void* { return &s.Session.MaxCount; }, 2, 999, 1},
        {"Session", "UndoSamples", 'i', "1000000", [](S s) -> void* { return &s.Session.UndoSamples; }},
        {"CtpImport", "TryUnpack", 'b', "1", [](S s) -> void* { return &s.CtpImport.TryUnpack; }},
        {"CtpImport", "UnpackerProg", 't', nullptr, [](S s) -> void* { return &s.CtpImport.UnpackerProg; }},
        {"Log", "AutoSave", 'b', "1", [](S s) -> void* { return &s.Log.AutoSave; }},
        {"Log", "IsDefault", 'd', "0", [](S s) -> void* { return &s.Log.IsDefault; }},
        {"Log", "MaxCount", 'i', "20", [](S s) -> void* { return &s.Log.MaxCount; }, 2, 999, 1},
        {"Log", "Format", 'i', "2", [](S s) -> void* { return &s.Log.Format; }},
        {"Log", "ExportedValues", 'c', "1", [](S s) -> void* { return &s.Log.ExportedValues; }},
        {"Wideband", "Port", 't', "", [](S s) -> void* { return &s.Wideband.Port; }},
        {"Wideband", "Protocol", 'i', "1", [](S s) -> void* { return &s.Wideband.Protocol; }},
        {"Wideband", "StoichAfr", 'i', "1470", [](S s) -> void* { return &s.Wideband.StoichAfr; }},
        {"Wideband", "DelayMs", 'i', "-1", [](S s) -> void* { return &s.Wideband.DelayMs; }, -1, 1000, 10},
        {"Wideband", "Condition", 'b', "1", [](S s) -> void* { return &s.Control.Wideband; }},
    };
    return list;
}
// clang-format on
