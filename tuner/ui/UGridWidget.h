#pragma once

#include "UGridModel.h"
#include "UGridSelection.h"

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QWidget>
#include <functional>

// The 17 by 17 operating-point grid: draws every cell from the grid model and the selection from
// the flow's one selection, and forwards the user's selection, popup and double click.
// Selection is in grid coordinates here (1..16 for data).
class TGridWidget : public QWidget {
    Q_OBJECT
public:
    TGridWidget(const TGridModel& Model, const TGridSelection& Selection,
                QWidget* Parent = nullptr);

    // Whether the live cell is drawn bold (diagnostics running).
    bool DiagnosticRunning = false;
    // The hint of a data cell and whether it gets the corner mark (throttle and RPM index).
    std::function<QString(int, int)> HintOf;
    std::function<bool(int, int)> MarkedOf;
    // Whether a data cell gets the lock mark (throttle and RPM index).
    std::function<bool(int, int)> LockedOf;

    int SelectedCol() const { return GridCellOfPointIndex(Selection.Cell().Col); }
    int SelectedRow() const { return GridCellOfPointIndex(Selection.Cell().Row); }
    // Selects a data cell (grid coordinates) as the user does: emits CellSelected.
    void SelectCell(int GridCol, int GridRow);
    // Extends the selection to a block up to that cell, as Shift+click does.
    void SelectBlock(int GridCol, int GridRow) { ExtendBlock(GridCol, GridRow); }
    // The selected block (grid coordinates, corners ordered); one cell unless dragged or
    // Shift+clicked.
    QRect SelectedBlock() const;
    // Cell under a point of the widget, or (-1, -1).
    QPoint CellAt(const QPoint& Pos) const;
    QRect CellRect(int GridCol, int GridRow) const;
    // The smallest pixel size a cell text was drawn in by the last full paint (0 before one).
    int SmallestTextPixels() const { return SmallestPixels; }
    // Whether the last full paint drew a cell's text over its lock mark.
    bool TextOverLockMark() const { return TextOverLock; }

signals:
    void CellSelected(int GridCol, int GridRow);
    // A block of cells selected by dragging or Shift+click (grid coordinates, any corners).
    void BlockSelected(int GridCol1, int GridRow1, int GridCol2, int GridRow2);
    void PopupRequested(const QPoint& GlobalPos);
    void DoubleClicked();

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    const TGridModel& Model;
    const TGridSelection& Selection;
    bool Dragging = false;
    void ExtendBlock(int GridCol, int GridRow);
    void DrawLock(class QPainter& P, const QRect& Mark) const;
    // The lock mark of a cell whose text's ink is Ink (null: no text).
    void DrawLockBelow(class QPainter& P, const QRect& Cell, const QRect& Ink) const;

    int ColumnLeft(int GridCol) const;
    int RowTop(int GridRow) const;
    struct TPaintFonts {
        const QFont& Normal;
        const QFont& Bold;
    };
    mutable QHash<QString, QStaticText> TextCache;
    int CachedPixelSize = 0;
    mutable int SmallestPixels = 0;
    mutable bool TextOverLock = false;
    void DrawCell(class QPainter& P, const TPaintFonts& Fonts, int GridCol, int GridRow) const;
};
