#pragma once

#include "IModelChanges.h"
#include "IUserDialogs.h"
#include "UTunerState.h"

#include <QString>

// What the firmware import needs of the main window besides the user's answers ("Открыть
// прошивку..." is an open dialog). The main window implements it; tests fake it.
class IFirmwareImportView : public virtual IUserDialogs, public virtual IModelChanges {
public:
    // The firmware map chooser, modal. Its result is not used: the import goes on whatever the
    // user did there.
    virtual void ShowMapChooser() = 0;
    // After a successful import the session (configuration and log) is saved, then the model
    // is announced as changed.
    virtual void SaveSession() = 0;
};

// "Импорт прошивки": a firmware image becomes the active model, its grid the points' grid and
// its tables the points' firmware values. A packed image may be unpacked by the outside
// unpacker first. A failed or refused import changes nothing.
class TFirmwareImport {
public:
    TFirmwareImport(TTunerState& State, IFirmwareImportView& View);

    // How long the unpacker may run before it is ended and the import reported as failed.
    int UnpackTimeLimitMs = 60000;

    // The menu item: file dialog, map chooser, import. Does nothing while an import runs (the
    // event loop goes on while the unpacker works, so the menu can be chosen again).
    void MenuImportFirmware();
    // The import proper; true when the file became the active model. With Unpack the file is
    // first unpacked into FileName + ".tmp", which is read and deleted.
    bool ImportFirmware(const QString& FileName, bool Unpack);
    bool IsBusy() const { return Busy; }

    static TFileDialogRequest OpenDialog(const QString& InitialDir);

private:
    TTunerState& State;
    IFirmwareImportView& View;
    bool Busy = false;

    bool Unpack(const QString& FileName);
    bool GridDiffers(const TObjCtpProgram& Other) const;
    bool AnyHits() const;
};

// The messages of the flow.
namespace FirmwareImportText {
QString UnpackerMissing();
QString UnpackFailed();
QString UnpackTimedOut(int LimitMs);
QString AskUnpack(const QString& ParseError);
QString LoadFailed(const QString& ParseError);
QString GridChanged();
} // namespace FirmwareImportText
