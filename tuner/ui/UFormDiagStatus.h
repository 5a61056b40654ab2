#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// The diagnostic status window: a copy, made at every showing, of the controller's status log.
class TFDiagStatus : public QDialog {
    Q_OBJECT
public:
    // Lines: the controller's status log, read when the window is shown.
    TFDiagStatus(const QStringList& Lines, QWidget* Parent = nullptr);

    // The width the list scrolls sideways to (the widest line + 2 pixels).
    int HorizontalExtent() const { return Extent; }

    QListWidget* List = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    const QStringList& Lines;
    int Extent = 0;
};
