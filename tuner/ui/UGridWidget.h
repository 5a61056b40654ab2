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
    // Whether the last full paint left a locked cell without its padlock, for want of room.
    bool LockMarkLeftOut() const { return LockLeftOut; }
    // Locked cells of the last paint marked by a heavy frame, where no corner had room for the
    // padlock.
    int LockFramesInsteadOfPadlock() const { return LockFrames; }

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
    // The lock mark of a cell whose text's and arrow's ink is Ink (null: no text).
    void DrawLockBeside(class QPainter& P, const QRect& Cell, const QRect& Ink) const;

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
    mutable bool LockLeftOut = false;
    mutable int LockFrames = 0;
    void DrawCell(class QPainter& P, const TPaintFonts& Fonts, int GridCol, int GridRow) const;
    // The cell's colour, the selection and the block; whether its point is locked.
    bool DrawCellGround(class QPainter& P, const QRect& Cell, int GridCol, int GridRow) const;
    void DrawTrustMark(class QPainter& P, const QRect& Cell) const;
    // Where the text's ink went, how wide the text is and the pixel size it got.
    struct TTextInk {
        QRect Ink;
        int Width = 0;
        int FontHeight = 0;
    };
    TTextInk DrawCellText(class QPainter& P, const TPaintFonts& Fonts, const QRect& Cell,
                          const TCellMarkerText& Marked, bool Bold) const;
    // A difference view's arrow; the rectangle it takes.
    QRect DrawArrow(class QPainter& P, const QRect& Cell, TCellMarker Marker, int TextWidth,
                    int FontHeight) const;
};
