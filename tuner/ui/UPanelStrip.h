#pragma once

#include <QWidget>
#include <vector>

// A status bar's fixed-width panels, side by side from the left. A window too narrow for all of
// them cuts the last ones off at its edge, as a status bar of fixed panels does; none is ever
// drawn over another.
class TPanelStrip : public QWidget {
public:
    explicit TPanelStrip(QWidget* Parent = nullptr) : QWidget(Parent) {}
    // The strip owns the panel; it keeps its fixed width.
    void AddPanel(QWidget* Panel, int Width);
    // A hidden panel takes no room: the ones after it move up.
    void SetPanelShown(QWidget* Panel, bool Shown);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    std::vector<QWidget*> Panels;
    void Place();
};
