#pragma once

#include "USettingsModel.h"

#include <memory>

class IUserDialogs;
class QWidget;
class TFAbout;
class TFCtpMap;
class TFDiagStatus;
class TFExport;
class TFRT;
class TFSettings;
class TMainFlow;

// The main window's smaller windows, created once after it and living until exit. Their logic
// lives in the main flow, which hosts the point view and the firmware import.
class TTunerWindows {
public:
    // Creates the windows in the order about, settings, point view, export, status, map
    // chooser, owned by Parent (the main window); they put their questions through Dialogs.
    TTunerWindows(TMainFlow& Flow, IUserDialogs& Dialogs, QWidget* Parent);
    ~TTunerWindows();

    TFAbout* About() const { return AboutWindow.get(); }
    TFSettings* Settings() const { return SettingsWindow.get(); }
    TFRT* PointView() const { return PointViewWindow.get(); }
    TFExport* Export() const { return ExportWindow.get(); }
    TFDiagStatus* DiagStatus() const { return DiagStatusWindow.get(); }
    TFCtpMap* CtpMap() const { return CtpMapWindow.get(); }

    // "Опции" and "Настройки...": modal, unless the window is open already.
    void ShowOptions();
    void ShowStudySettings();
    void ShowExport();
    void ShowAbout();
    void ShowDiagStatus();
    void ShowMapChooser();
    // The operating-point view of a grid cell; nothing for a header cell.
    void ShowPointOfGridCell(int GridCol, int GridRow);
    // The link started or stopped.
    void SetDiagnosticRunning(bool Running);
    // The main window may not close while an import waits for the unpacker.
    bool Busy() const;

private:
    TMainFlow& Flow;
    std::unique_ptr<TFAbout> AboutWindow;
    std::unique_ptr<TFSettings> SettingsWindow;
    std::unique_ptr<TFRT> PointViewWindow;
    std::unique_ptr<TFExport> ExportWindow;
    std::unique_ptr<TFDiagStatus> DiagStatusWindow;
    std::unique_ptr<TFCtpMap> CtpMapWindow;

    void ShowSettingsOn(TSettingsPage Page);
};
