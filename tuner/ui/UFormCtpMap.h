#pragma once

#include "UFlowMaker.h"
#include "UMapChooser.h"
#include "UUserDialogs.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The firmware map chooser over TMapChooser: the program's map files, a double click or
// "Другая..."; shown modally by the firmware import. Accepted means a map was chosen.
class TFCtpMap : public QDialog, public IMapChooserView, public TQtUserDialogs {
    Q_OBJECT
public:
    explicit TFCtpMap(const TFlowMaker<TMapChooser, IMapChooserView>& MakeChooser,
                      QWidget* Parent = nullptr);

    TMapChooser& Chooser() { return MapChooser; }
    // A double click on the list, with the selected item's text (empty: none selected).
    void DoubleClickItem();
    // The link "Другая...".
    void ChooseOther();

    // The open dialog of "Другая...", answered by the tests' hook when set.
    QString AskOpenFileName(const TFileDialogRequest& Request) override;

    // Tests answer the dialog instead of a user.
    std::function<QString(const TFileDialogRequest&)> AnswerOpen;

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
