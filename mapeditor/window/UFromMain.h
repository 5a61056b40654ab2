#pragma once

#include "UMapEditorFlow.h"

#include <QUrl>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class TNameHints;

// The map editor's one window over TMapEditorFlow: it draws the flow's map as an editable grid
// and forwards the buttons, the context menu and the close to the flow.
class TFMain : public QWidget, public IMapEditorView, public TUserDialogsRelay {
    Q_OBJECT
public:
    // Dialogs: the user's answers and the link opener. SettingsPath: config_me.ini, where the
    // folders are remembered.
    explicit TFMain(IUserDialogs& Dialogs, const QString& SettingsPath = AppSettingsPath(),
                    QWidget* parent = nullptr);
    ~TFMain() override;

    TMapEditorFlow& Flow() { return MapFlow; }

    // The context menu's actions, on the current cell's row.
    void AddCalibration();
    void DeleteCalibration();

    // Columns as wide as their documented widths, wider where their headers or texts need
    // more; names longer than their column end in "…", with the whole name as the cell's hint.
    void FitColumns();

    // IMapEditorView
    void ShowCaption(const QString& Caption) override;

    QPushButton* ButtonLoadOvm = nullptr;
    QPushButton* ButtonLoadIni = nullptr;
    QPushButton* ButtonLoadXml = nullptr;
    QPushButton* ButtonSaveOvm = nullptr;
    QLabel* LabelDescription = nullptr;
    QTableView* Grid = nullptr;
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
    TMapEditorFlow MapFlow;
    TNameHints* Hints = nullptr;

    void CreateControls();
    // The parts of the above: the load and save buttons with the description, the map's grid,
    // the author and the link to the README.
    void CreateButtons();
    void CreateGrid();
    void CreateCredits();
};

// Where the credit line's link points: the project's README beside the program or in the
// source tree it was built from.
QUrl ProjectReadmeUrl();
