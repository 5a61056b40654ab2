#pragma once

#include "UFlowMaker.h"
#include "UMapChooser.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The firmware map chooser over TMapChooser: the program's map files, a double click or
// "Другая..."; shown modally by the firmware import. Accepted means a map was chosen.
class TFCtpMap : public QDialog, public IMapChooserView, public TUserDialogsRelay {
    Q_OBJECT
public:
    // Dialogs: the open dialog of "Другая...".
    TFCtpMap(const TFlowMaker<TMapChooser, IMapChooserView>& MakeChooser, IUserDialogs& Dialogs,
             QWidget* Parent = nullptr);

    TMapChooser& Chooser() { return MapChooser; }
    // A double click on the list, with the selected item's text (empty: none selected).
    void DoubleClickItem();
    // The link "Другая...".
    void ChooseOther();

    QLabel* FirmwareName = nullptr;
    QListWidget* MapList = nullptr;
    QLabel* OtherLink = nullptr;
    QPushButton* CancelButton = nullptr;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::unique_ptr<TMapChooser> OwnedChooser;
    TMapChooser& MapChooser;
    void Finish(TMapChooserResult Result);
};
