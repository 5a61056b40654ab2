#pragma once

#include "IUserDialogs.h"
#include "UAppSettings.h"
#include "UMapGrid.h"

#include <QString>

// What the map editor's logic needs of its window: the file dialogs, message boxes and the
// caption. The grid draws itself from the flow's TMapGrid.
class IMapEditorView : public virtual IUserDialogs {
public:
    virtual void ShowCaption(const QString& Caption) = 0;
};

// The map editor's logic: the remembered folders, the current map's name, the map itself, and
// its loads, imports and save.
class TMapEditorFlow {
public:
    // Reads the folders from SettingsPath (config_me.ini) and shows the caption.
    TMapEditorFlow(IMapEditorView& View, const QString& SettingsPath);

    TAppSettings AppSettings;
    QString CurrentMapName;

    TMapGrid& Grid() { return MapGrid; }
    const TMapGrid& Grid() const { return MapGrid; }

    // "Orvalis MapEditor v3.0 public edition", with " [name]" once a map has a name.
    QString Caption() const;
    void RefreshCaption();

    // The buttons: each asks for its file, then remembers its folder and the map's name and
    // reads it. A file that cannot be read is told and leaves the grid as it was.
    void LoadOvmClick();
    void LoadIniClick();
    void LoadXmlClick();
    // Checks that every Id is unique, then asks for the file and writes the map.
    void SaveOvmClick();

    // The reads behind the buttons, once a file is chosen.
    void LoadMapFile(const QString& Path);
    void ImportIniFile(const QString& Path);
    void ImportXmlFile(const QString& Path);

    // The context menu: a new entry row at the bottom, and deleting Row (a table row, the
    // header excluded; the entry row stays).
    void AddCalibration();
    void DeleteCalibration(int Row);

    // The window closes: the folders go back to the settings file.
    bool Close(QString* Error = nullptr);

    TFileDialogRequest OvmOpenDialog() const;
    TFileDialogRequest IniOpenDialog() const;
    TFileDialogRequest XmlOpenDialog() const;
    TFileDialogRequest OvmSaveDialog() const;

private:
    IMapEditorView& View;
    QString SettingsPath;
    TMapGrid MapGrid;

    // A file was chosen: its folder into Folder, its title into the caption.
    void TakeChosenFile(const QString& Path, QString& Folder);
    void Replace(const TCalibrationList& List);
    void TellFailure(const QString& What, const QString& Path, const QString& Reason);
};
