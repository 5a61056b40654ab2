#pragma once

#include "UGridModel.h"

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QWidget>
#include <functional>

// The 17 by 17 operating-point grid: draws every cell from the grid model and forwards the
// user's selection, popup and double click. Selection is in grid coordinates (1..16 for data).
class TGridWidget : public QWidget {
    Q_OBJECT
public:
    TGridWidget(const TGridModel& Model, QWidget* Parent = nullptr);

    // Whether the live cell is drawn bold (diagnostics running).
    bool DiagnosticRunning = false;
    // The hint of a data cell and whether it gets the corner mark (throttle and RPM index).
    std::function<QString(int, int)> HintOf;
    std::function<bool(int, int)> MarkedOf;

    int SelectedCol() const { return SelCol; }
    int SelectedRow() const { return SelRow; }
    // Selects a data cell (grid coordinates) as the user does, and emits CellSelected.
    void SelectCell(int GridCol, int GridRow);
    // Moves the selection there for the program: no CellSelected, which means the user's.
    void ShowSelection(int GridCol, int GridRow);
    // Cell under a point of the widget, or (-1, -1).
    QPoint CellAt(const QPoint& Pos) const;
    QRect CellRect(int GridCol, int GridRow) const;
    // The smallest pixel size a cell text was drawn in by the last full paint (0 before one).
    int SmallestTextPixels() const { return SmallestPixels; }

signals:
    void CellSelected(int GridCol, int GridRow);
    void PopupRequested(const QPoint& GlobalPos);
    void DoubleClicked();

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    const TGridModel& Model;
    int SelCol = 1;
    int SelRow = 1;

    int ColumnLeft(int GridCol) const;
    int RowTop(int GridRow) const;
    struct TPaintFonts {
        const QFont& Normal;
        const QFont& Bold;
    };
    mutable QHash<QString, QStaticText> TextCache;
    int CachedPixelSize = 0;
    mutable int SmallestPixels = 0;
    void DrawCell(class QPainter& P, const TPaintFonts& Fonts, int GridCol, int GridRow) const;
};
