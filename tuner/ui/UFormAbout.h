#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about window: the program's title, the Qt version it runs on and where its README is.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* Parent = nullptr);

    QLabel* Title = nullptr;
    QLabel* QtLine = nullptr;
    QLabel* ReadmeLine = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

// The project's README beside the program or in the source tree it was built from.
QString TunerReadmePath();
