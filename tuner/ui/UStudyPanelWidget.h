#pragma once

#include "UStudyPanel.h"

#include <QScrollArea>
#include <array>

class QCheckBox;
class QLabel;

// The rows of the learning panel in a vertically scrolling box; check boxes forward
// their clicks, the rest shows what the panel model says.
class TStudyPanelWidget : public QScrollArea {
    Q_OBJECT
public:
    TStudyPanelWidget(const TStudyPanel& Panel, QWidget* Parent = nullptr);

    void SetChecks(const TSettingsControl& Control);
    void ShowPanel(const TStudyPanel& Panel);
    QCheckBox* CheckBox(int Row) const { return Rows[static_cast<size_t>(Row)].Check; }
    QLabel* Value(int Row, int Index) const;

signals:
    void ConditionToggled(int Row, bool Checked);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TRowWidgets {
        QWidget* Box = nullptr; // the row's check box and values, hidden with the row
        QCheckBox* Check = nullptr;
        QLabel* Picture = nullptr;
        QLabel* Value1 = nullptr;
        QLabel* Value2 = nullptr;
        int ShownPicture = -1;
    };
    std::array<TRowWidgets, kStudyPanelRows> Rows;
};
