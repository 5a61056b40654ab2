#pragma once

#include "UAppSettings.h"
#include "UCalibration.h"
#include "UGridHelpers.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class TMapEditorUi;

// The map editor's one window: the map as an editable grid, its loads, imports and save.
class TFMain : public QWidget {
    Q_OBJECT
public:
    explicit TFMain(TMapEditorUi& ui, QWidget* parent = nullptr);

    // The buttons' actions.
    void LoadOvmClick();
    void LoadIniClick();
    void LoadXmlClick();
    void SaveOvmClick();
    // The context menu's actions.
    void AddCalibration();
    void DeleteCalibration();

    // The loads behind the buttons, once a file is chosen.
    void LoadMapFile(const QString& path);
    void ImportIniFile(const QString& path);
    void ImportXmlFile(const QString& path);

    void ClearGrid();
    void RefreshCaption();
    // Columns as wide as their headers and texts need; the names take the rest of the width
    // and end in "…" where they are longer, with the whole name in the cell's hint.
    void FitColumns();
    // The descriptions the grid holds (the entry row excluded).
    TCalibrationList GridList() const;

    TAppSettings AppSettings;
    QString CurrentMapName;

    QPushButton* ButtonLoadOvm = nullptr;
    QPushButton* ButtonLoadIni = nullptr;
    QPushButton* ButtonLoadXml = nullptr;
    QPushButton* ButtonSaveOvm = nullptr;
    QLabel* LabelDescription = nullptr;
    QTableWidget* Grid = nullptr;
    QLabel* LabelAuthor = nullptr;
    QLabel* LabelLink = nullptr;
    QMenu* GridMenu = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionAdd = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter that no control takes goes to the default button, as in a dialog.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void FillGrid(const TCalibrationList& list);
    void Message(const QString& text);

    TMapEditorUi& Ui;
    TTableGrid GridView;
};

// Where the credit line's link points: the project's README beside the program or in the
// source tree it was built from.
QUrl ProjectReadmeUrl();
