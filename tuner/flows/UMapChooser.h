#pragma once

#include "IUserDialogs.h"
#include "UObjSettings.h"

#include <QString>
#include <QStringList>

// What the map chooser needs of its window: the open dialog of "Другая...".
class IMapChooserView : public virtual IUserDialogs {};

enum class TMapChooserResult { None, Ok, Cancel };

// The firmware map chooser's logic: the map files of the program's maps folder and the
// choice. The chosen map is read by nothing; the lasting effect is NewMapPath.
class TMapChooser {
public:
    TMapChooser(TObjSettings& Settings, IMapChooserView& View);

    QString ChosenMapPath;

    // The program's maps folder, with a trailing separator.
    static QString MapsFolder();
    // At every showing: ChosenMapPath emptied; the list's items are the bare names of the
    // ".ovm" files there (extension case exact), in file-system order.
    QStringList Show();
    // Double click; Item is the selected item's text, empty when none is selected. Ok closes.
    TMapChooserResult DoubleClick(const QString& Item);
    // "Другая...": Ok when a file was chosen, Cancel otherwise; the window closes either way.
    TMapChooserResult ChooseOther();
    // The result the window closes with: None (the close box) becomes Cancel, and so does Ok
    // when ChosenMapPath names no file.
    TMapChooserResult Close(TMapChooserResult Requested) const;

    TFileDialogRequest OtherDialog() const;

private:
    TObjSettings& Settings;
    IMapChooserView& View;
};
