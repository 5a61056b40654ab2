#include "UGridWidget.h"

#include "ULayoutRules.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QToolTip>
#include <cmath>

namespace {
constexpr int kCells = TGridModel::kCells;
constexpr int kLine = 1;      // grid line between cells
constexpr int kLockWidth = 7; // the lock mark, in the corner below a cell's text

QColor ToQColor(TColor c) {
    return QColor::fromRgb(c);
}
} // namespace

TGridWidget::TGridWidget(const TGridModel& Model, const TGridSelection& Selection, QWidget* Parent)
    : QWidget(Parent), Model(Model), Selection(Selection) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kCells * 12, kCells * 10);
}

int TGridWidget::ColumnLeft(int GridCol) const {
    const TCellSizes s = GridCellSizes(width(), kCells);
    return GridCol == 0 ? 0 : s.First + kLine + (GridCol - 1) * (s.Other + kLine);
}

int TGridWidget::RowTop(int GridRow) const {
    const TCellSizes s = GridCellSizes(height(), kCells);
    return GridRow == 0 ? 0 : s.First + kLine + (GridRow - 1) * (s.Other + kLine);
}

QRect TGridWidget::CellRect(int GridCol, int GridRow) const {
    const TCellSizes w = GridCellSizes(width(), kCells);
    const TCellSizes h = GridCellSizes(height(), kCells);
    return QRect(ColumnLeft(GridCol), RowTop(GridRow), GridCol == 0 ? w.First : w.Other,
                 GridRow == 0 ? h.First : h.Other);
}

QPoint TGridWidget::CellAt(const QPoint& Pos) const {
    int col = -1, row = -1;
    for (int c = 0; c < kCells; ++c) {
        const QRect r = CellRect(c, 0);
        if (Pos.x() >= r.left() && Pos.x() <= r.right() + kLine) col = c;
    }
    for (int r = 0; r < kCells; ++r) {
        const QRect rc = CellRect(0, r);
        if (Pos.y() >= rc.top() && Pos.y() <= rc.bottom() + kLine) row = r;
    }
    if (col < 0 || row < 0) return QPoint(-1, -1);
    return QPoint(col, row);
}

void TGridWidget::SelectCell(int GridCol, int GridRow) {
    if (!IsDataGridCell(GridCol, GridRow)) return;
    emit CellSelected(GridCol, GridRow);
    update();
}

QRect TGridWidget::SelectedBlock() const {
    const TGridBlock& b = Selection.Block();
    return QRect(QPoint(GridCellOfPointIndex(b.Left), GridCellOfPointIndex(b.Top)),
                 QPoint(GridCellOfPointIndex(b.Right), GridCellOfPointIndex(b.Bottom)));
}

void TGridWidget::ExtendBlock(int GridCol, int GridRow) {
    if (!IsDataGridCell(GridCol, GridRow)) return;
    // The selected cell is one corner of the block; this cell the other.
    const QRect block =
        QRect(QPoint(std::min(SelectedCol(), GridCol), std::min(SelectedRow(), GridRow)),
              QPoint(std::max(SelectedCol(), GridCol), std::max(SelectedRow(), GridRow)));
    if (block == SelectedBlock()) return;
    emit BlockSelected(SelectedCol(), SelectedRow(), GridCol, GridRow);
    update();
}

bool TGridWidget::event(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const QPoint cell = CellAt(help->pos());
        if (IsDataGridCell(cell.x(), cell.y()) && HintOf) {
            QToolTip::showText(
                help->globalPos(),
                HintOf(PointIndexOfGridCell(cell.x()), PointIndexOfGridCell(cell.y())), this,
                CellRect(cell.x(), cell.y()), 10000);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(Event);
}

void TGridWidget::paintEvent(QPaintEvent* Event) {
    QPainter p(this);
    p.fillRect(Event->rect(), QColor(0xA0, 0xA0, 0xA0)); // the grid lines
    // One font and its metrics per paint, in both weights; a cell makes its own only when its
    // text must shrink.
    const TCellSizes rows = GridCellSizes(height(), kCells);
    QFont normal = font();
    normal.setPixelSize(std::max(1, static_cast<int>(std::nearbyint(rows.Other * 0.6))));
    QFont bold = normal;
    bold.setBold(true);
    if (normal.pixelSize() != CachedPixelSize) {
        TextCache.clear();
        CachedPixelSize = normal.pixelSize();
    }
    const TPaintFonts fonts{normal, bold};
    if (Event->rect().contains(rect())) {
        SmallestPixels = 0;
        TextOverLock = false;
        LockLeftOut = false;
        LockFrames = 0;
    }
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            if (Event->rect().intersects(CellRect(c, r).adjusted(-1, -1, 1, 1)))
                DrawCell(p, fonts, c, r);
}

void TGridWidget::DrawCell(QPainter& p, const TPaintFonts& fonts, int c, int r) const {
    const QRect rect = CellRect(c, r);
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const bool locked = DrawCellGround(p, rect, c, r);
    if (IsDataGridCell(c, r) && MarkedOf &&
        MarkedOf(PointIndexOfGridCell(c), PointIndexOfGridCell(r)))
        DrawTrustMark(p, rect);
    // The lock mark goes in last, beside the ink of the text and the arrow.
    QRect ink;
    const TCellMarkerText marked = ParseCellMarker(Model.CellText(c, r));
    if (!marked.Text.isEmpty()) {
        const TTextInk text =
            DrawCellText(p, fonts, rect, marked, Model.IsBoldCell(c, r, DiagnosticRunning));
        ink = text.Ink;
        if (marked.Marker != TCellMarker::None)
            ink = ink.united(DrawArrow(p, rect, marked.Marker, text.Width, text.FontHeight));
    }
    if (locked) DrawLockBeside(p, rect, ink);
}

bool TGridWidget::DrawCellGround(QPainter& p, const QRect& rect, int c, int r) const {
    p.fillRect(rect, ToQColor(Model.CellColor(c, r)));
    if (c == SelectedCol() && r == SelectedRow()) {
        // A 2-pixel black frame inside the cell; the inside keeps its colour.
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(1, 1, -1, -1));
    }
    if (!IsDataGridCell(c, r)) return false;
    const QRect block = SelectedBlock();
    if (block.width() * block.height() > 1 && block.contains(c, r))
        p.fillRect(rect, QColor(0x33, 0x66, 0xCC, 70)); // the selected block, see-through
    return LockedOf && LockedOf(PointIndexOfGridCell(c), PointIndexOfGridCell(r));
}

void TGridWidget::DrawTrustMark(QPainter& p, const QRect& rect) const {
    // A point that is not sure yet: a small triangle in the top right corner.
    const QPoint corner = rect.topRight();
    const QPoint tri[3] = {corner, corner - QPoint(7, 0), corner + QPoint(0, 7)};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0x60, 0x00));
    p.drawPolygon(tri, 3);
}

TGridWidget::TTextInk TGridWidget::DrawCellText(QPainter& p, const TPaintFonts& fonts,
                                                const QRect& rect, const TCellMarkerText& marked,
                                                bool isBold) const {
    QFont font = isBold ? fonts.Bold : fonts.Normal;
    int fontHeight = font.pixelSize();
    QRect textRect = rect;
    if (marked.Marker != TCellMarker::None) textRect.setLeft(rect.left() + 6);
    // Laid-out texts are kept: shaping the same few numbers again on every repaint is what
    // a live grid would otherwise spend its time on.
    const QString key = (isBold ? QLatin1Char('b') : QLatin1Char('n')) + marked.Text;
    auto cached = TextCache.find(key);
    if (cached == TextCache.end()) {
        if (TextCache.size() > 4096) TextCache.clear();
        QStaticText st(marked.Text);
        st.setTextFormat(Qt::PlainText);
        st.prepare(QTransform(), font);
        cached = TextCache.insert(key, st);
    }
    int w = static_cast<int>(std::ceil(cached->size().width()));
    const int avail = textRect.width() - 2;
    p.setPen(Qt::black);
    QRect ink;
    if (avail < w && w > 0) {
        // A text too wide shrinks rather than being clipped by the grid lines.
        fontHeight = std::max(1, static_cast<int>(std::nearbyint(double(avail) / w * fontHeight)));
        font.setPixelSize(fontHeight);
        SmallestPixels = SmallestPixels ? std::min(SmallestPixels, fontHeight) : fontHeight;
        const QFontMetrics fm(font);
        w = fm.horizontalAdvance(marked.Text);
        p.setFont(font);
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, marked.Text);
        const int x = textRect.left() + (textRect.width() - w) / 2;
        const int base = textRect.top() + (textRect.height() - fm.height()) / 2 + fm.ascent();
        ink = fm.tightBoundingRect(marked.Text).translated(x, base);
    } else {
        SmallestPixels = SmallestPixels ? std::min(SmallestPixels, fontHeight) : fontHeight;
        p.setFont(font);
        const QSizeF size = cached->size();
        const double x = textRect.left() + (textRect.width() - size.width()) / 2.0;
        const double top = textRect.top() + (textRect.height() - size.height()) / 2.0;
        p.drawStaticText(QPointF(x, top), *cached);
        const QFontMetrics fm(font);
        ink = fm.tightBoundingRect(marked.Text)
                  .translated(static_cast<int>(x), static_cast<int>(top) + fm.ascent());
    }
    return {ink, w, fontHeight};
}

QRect TGridWidget::DrawArrow(QPainter& p, const QRect& rect, TCellMarker Marker, int TextWidth,
                             int FontHeight) const {
    // Left of the text, as tall as the font, pointing the way the value moved.
    const int left = rect.left();
    const int x =
        left + static_cast<int>(std::nearbyint((rect.right() - left - TextWidth) / 2.0)) - 3;
    const int y = rect.top() +
                  static_cast<int>(std::nearbyint((rect.bottom() - rect.top() - FontHeight) / 2.0));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(x, y, x, y + FontHeight);
    if (Marker == TCellMarker::Up) {
        p.drawLine(x, y, x - 2, y + 6);
        p.drawLine(x, y, x + 2, y + 6);
    } else {
        p.drawLine(x, y + FontHeight, x - 2, y + FontHeight - 6);
        p.drawLine(x, y + FontHeight, x + 2, y + FontHeight - 6);
    }
    return QRect(x - 2, y, 5, FontHeight + 1);
}

void TGridWidget::DrawLockBeside(QPainter& p, const QRect& cell, const QRect& ink) const {
    // A dashed frame on the cell's edge, which no text reaches, and a padlock in a bottom corner
    // (or top left) with the room beside the ink of the text and a difference view's arrow: the
    // left corner first, the right one where the arrow takes the left; up to 9 pixels tall.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    QRect best;
    for (const int x : {cell.left() + 2, cell.right() - 1 - kLockWidth}) {
        const bool clear = ink.isNull() || ink.left() > x + kLockWidth || ink.right() < x;
        const int below = clear ? cell.height() - 3 : cell.bottom() - ink.bottom() - 2;
        // The top right corner is the trust mark's.
        const int above = clear || x != cell.left() + 2 ? 0 : ink.top() - cell.top() - 3;
        const int h = std::min(std::max(below, above), 9);
        if (h > best.height())
            best = QRect(x, below >= above ? cell.bottom() - 1 - h : cell.top() + 2, kLockWidth, h);
    }
    if (best.height() < 4) {
        // No corner is free at this size (a difference view's arrow and text fill the cell):
        // the frame itself becomes the mark, heavier than the plain dashed one and unlike the
        // selection's solid frame, so the lock still shows.
        if (cell.width() < 6 || cell.height() < 6) {
            LockLeftOut = true;
            return;
        }
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2, Qt::DashLine));
        p.drawRect(cell.adjusted(1, 1, -1, -1));
        ++LockFrames;
        return;
    }
    if (!ink.isNull() && best.intersects(ink)) TextOverLock = true;
    DrawLock(p, best);
}

void TGridWidget::DrawLock(QPainter& p, const QRect& mark) const {
    // A small padlock: a shackle over a filled body, within Mark.
    const int shackle = std::max(2, mark.height() * 2 / 5);
    const QRect body(mark.left(), mark.top() + shackle, mark.width(), mark.height() - shackle);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(mark.left() + 1, mark.top(), mark.width() - 3, shackle + 1));
    p.fillRect(body, QColor(0x30, 0x30, 0x30));
}

void TGridWidget::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    const QPoint cell = CellAt(Event->position().toPoint());
    if (!IsDataGridCell(cell.x(), cell.y())) return;
    if (Event->modifiers() & Qt::ShiftModifier) {
        ExtendBlock(cell.x(), cell.y());
        return;
    }
    SelectCell(cell.x(), cell.y());
    Dragging = true;
}

void TGridWidget::mouseMoveEvent(QMouseEvent* Event) {
    if (!Dragging || !(Event->buttons() & Qt::LeftButton)) return;
    const QPoint cell = CellAt(Event->position().toPoint());
    ExtendBlock(cell.x(), cell.y());
}

void TGridWidget::mouseReleaseEvent(QMouseEvent* Event) {
    Dragging = false;
    const QPoint cell = CellAt(Event->position().toPoint());
    if (!IsDataGridCell(cell.x(), cell.y())) return;
    if (Event->button() != Qt::RightButton) return;
    // A right click inside the selected block keeps it: its menu acts on the whole block.
    const QRect block = SelectedBlock();
    if (!(block.width() * block.height() > 1 && block.contains(cell)))
        SelectCell(cell.x(), cell.y());
    emit PopupRequested(Event->globalPosition().toPoint());
}

void TGridWidget::mouseDoubleClickEvent(QMouseEvent* Event) {
    const QPoint cell = CellAt(Event->position().toPoint());
    if (!IsDataGridCell(cell.x(), cell.y())) return;
    emit DoubleClicked();
}

void TGridWidget::keyPressEvent(QKeyEvent* Event) {
    int c = SelectedCol(), r = SelectedRow();
    switch (Event->key()) {
    case Qt::Key_Left:
        --c;
        break;
    case Qt::Key_Right:
        ++c;
        break;
    case Qt::Key_Up:
        --r;
        break;
    case Qt::Key_Down:
        ++r;
        break;
    case Qt::Key_Home:
        c = 1;
        break;
    case Qt::Key_End:
        c = kCells - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit DoubleClicked();
        return;
    case Qt::Key_Menu:
        emit PopupRequested(mapToGlobal(CellRect(SelectedCol(), SelectedRow()).center()));
        return;
    default:
        QWidget::keyPressEvent(Event);
        return;
    }
    if (IsDataGridCell(c, r)) SelectCell(c, r);
}
