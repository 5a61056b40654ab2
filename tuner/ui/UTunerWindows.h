#pragma once

#include "UFirmwareImport.h"
#include "UPointViewModel.h"
#include "USettingsModel.h"

#include <memory>

class TFAbout;
class TFCtpMap;
class TFDiagStatus;
class TFExport;
class TFMain;
class TFRT;
class TFSettings;

// The main window's smaller windows, created once after it and living until exit, and what
// they ask of it: the point view's and the firmware import's host.
class TTunerWindows : public IPointViewHost, public IFirmwareImportView {
public:
    // Creates the windows in the order about, settings, point view, export, status, map
    // chooser, and connects the main window's menu items, link and grid to them.
    explicit TTunerWindows(TFMain& Main);
    ~TTunerWindows() override;

    TFAbout* About() const { return AboutWindow.get(); }
    TFSettings* Settings() const { return SettingsWindow.get(); }
    TFRT* PointView() const { return PointViewWindow.get(); }
    TFExport* Export() const { return ExportWindow.get(); }
    TFDiagStatus* DiagStatus() const { return DiagStatusWindow.get(); }
    TFCtpMap* CtpMap() const { return CtpMapWindow.get(); }
    TFirmwareImport& Import() { return FirmwareImport; }

    // "Опции" and "Настройки...": modal, unless the window is open already.
    void ShowOptions();
    void ShowStudySettings();
    void ShowExport();
    void ShowAbout();
    void ShowDiagStatus();
    // The operating-point view of the grid's selected cell.
    void ShowSelectedRt();
    void MenuImportFirmware();
    // The link started or stopped.
    void SetDiagnosticRunning(bool Running);
    // The main window may not close while an import waits for the unpacker.
    bool Busy() const { return FirmwareImport.IsBusy(); }

    // IPointViewHost and IFirmwareImportView
    void SaveSession() override;
    void RefreshRtCellByNum(int RtNum, bool Repaint) override;
    QString AskOpenFileName(const TFileDialogRequest& Request) override;
    QString AskSaveFileName(const TFileDialogRequest& Request) override;
    void ShowMapChooser() override;
    bool AskYesNo(const QString& Text) override;
    void ShowMessage(const QString& Text) override;
    void RefreshGridCaptions(bool Repaint) override;
    void RefreshGrid(bool Repaint) override;

private:
    TFMain& Main;
    TFirmwareImport FirmwareImport;
    std::unique_ptr<TFAbout> AboutWindow;
    std::unique_ptr<TFSettings> SettingsWindow;
    std::unique_ptr<TFRT> PointViewWindow;
    std::unique_ptr<TFExport> ExportWindow;
    std::unique_ptr<TFDiagStatus> DiagStatusWindow;
    std::unique_ptr<TFCtpMap> CtpMapWindow;

    void ShowSettingsOn(TSettingsPage Page);
    void Connect();
};
