/*
 * Lists the map files of the maps folder and records which one was picked, either from the list or
 * through the open dialog. Show empties the choice, DoubleClick and ChooseOther set it, and Close
 * checks it before the window may end with Ok.
 */
#include "UMapChooser.h"

#include "UFuncOther.h"

#include <QDir>
#include <QFileInfo>

TMapChooser::TMapChooser(TObjSettings& Settings, IMapChooserView& View)
    : Settings(Settings), View(View) {}

QString TMapChooser::MapsFolder() {
    return IncludeTrailing(TObjSettings::GetAppDir()) + QStringLiteral("maps") + PathDelim();
}

QStringList TMapChooser::Show() {
    ChosenMapPath.clear();
    return ListFiles(MapsFolder(), QStringLiteral(".ovm"), true);
}

TMapChooserResult TMapChooser::DoubleClick(const QString& Item) {
    if (Item.isEmpty()) return TMapChooserResult::None;
    // Items are bare names, so the folder is put in front; MapsFolder already ends in a separator.
    ChosenMapPath = MapsFolder() + Item;
    return TMapChooserResult::Ok;
}

TFileDialogRequest TMapChooser::OtherDialog() const {
    TFileDialogRequest r;
    r.Filter = QStringLiteral("Файлы карт Orvalis (*.ovm)");
    r.DefaultExt = QStringLiteral("ovm");
    r.InitialDir = Settings.Pathes.NewMapPath;
    r.FileMustExist = true;
    return r;
}

TMapChooserResult TMapChooser::ChooseOther() {
    const QString chosen = View.AskOpenFileName(OtherDialog());
    if (chosen.isEmpty()) return TMapChooserResult::Cancel;
    // The folder is remembered at once, whatever Close later makes of the result.
    Settings.Pathes.NewMapPath =
        IncludeTrailing(QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
    ChosenMapPath = chosen;
    return TMapChooserResult::Ok;
}

TMapChooserResult TMapChooser::Close(TMapChooserResult Requested) const {
    if (Requested == TMapChooserResult::Ok && QFileInfo(ChosenMapPath).isFile())
        return TMapChooserResult::Ok;
    return TMapChooserResult::Cancel;
}
