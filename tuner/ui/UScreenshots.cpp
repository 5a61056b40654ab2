#include "UScreenshots.h"

#include "UFormAbout.h"
#include "UFormCtpMap.h"
#include "UFormDiagStatus.h"
#include "UFormMain.h"
#include "UFormRT.h"
#include "UFormSettings.h"
#include "UFromExport.h"
#include "UGridWidget.h"
#include "UTunerWindows.h"

#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace {
const std::array<std::pair<const char*, TSettingsPage>, 7> kSettingsPages = {
    std::pair{"settings", TSettingsPage::ComPort},
    std::pair{"settings-study", TSettingsPage::Study},
    std::pair{"settings-logs", TSettingsPage::Logs},
    std::pair{"settings-sessions", TSettingsPage::Sessions},
    std::pair{"settings-firmware", TSettingsPage::Firmware},
    std::pair{"settings-debug", TSettingsPage::Debug},
    std::pair{"settings-wideband", TSettingsPage::Wideband}};
} // namespace

QStringList ShotWindowNames() {
    QStringList names{QStringLiteral("main"), QStringLiteral("about")};
    for (const auto& [name, page] : kSettingsPages)
        names << QLatin1String(name);
    names << QStringLiteral("rt") << QStringLiteral("export") << QStringLiteral("status")
          << QStringLiteral("ctpmap") << QStringLiteral("locks");
    return names;
}

QWidget* ShowWindowForShot(TFMain& Main, const QString& Name) {
    TTunerWindows* w = Main.SmallWindows();
    if (Name == QLatin1String("main")) return &Main;
    if (!w) return nullptr;
    QWidget* shown = nullptr;
    if (Name == QLatin1String("about")) shown = w->About();
    for (const auto& [name, page] : kSettingsPages)
        if (Name == QLatin1String(name)) {
            w->Settings()->SelectPage(page);
            shown = w->Settings();
        }
    if (Name == QLatin1String("rt")) {
        const int n = Main.Flow().FullestPoint();
        Main.Grid()->SelectCell(GridCellOfPointIndex(RtDrosIndex(n)),
                                GridCellOfPointIndex(RtRpmIndex(n)));
        Main.ShowSelectedRt();
        return w->PointView();
    }
    if (Name == QLatin1String("locks")) {
        // The points around the fullest one locked as a block, the block still selected, and
        // "Правка" open on the step: the main window with the menu drawn in.
        const int n = Main.Flow().FullestPoint();
        const int col = std::clamp(RtDrosIndex(n), 1, 14), row = std::clamp(RtRpmIndex(n), 1, 14);
        Main.Grid()->SelectCell(GridCellOfPointIndex(col - 1), GridCellOfPointIndex(row - 1));
        Main.Grid()->SelectBlock(GridCellOfPointIndex(col + 1), GridCellOfPointIndex(row));
        Main.Flow().Edit().SetLocked(Main.Flow().Edit().CellMenu());
        QMenu* edit = Main.EditMenu();
        edit->popup(
            Main.mapToGlobal(Main.menuBar()->actionGeometry(edit->menuAction()).bottomLeft()));
        return &Main;
    }
    if (Name == QLatin1String("export")) shown = w->Export();
    if (Name == QLatin1String("status")) shown = w->DiagStatus();
    if (Name == QLatin1String("ctpmap")) shown = w->CtpMap();
    if (shown) shown->show();
    return shown;
}
