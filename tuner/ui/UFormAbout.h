#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;

// The about window: the program's title, what it is for, the Qt version it runs on, where it
// keeps its files and its README, and the keys to know.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* Parent = nullptr);

    QLabel* Title = nullptr;
    QLabel* Purpose = nullptr;
    QLabel* Companions = nullptr;
    QLabel* Keys = nullptr;
    std::vector<QLabel*> RowTexts; // the texts of the rows of AboutInfo, in order
    QPushButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};
