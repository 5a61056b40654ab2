/*
 * A dialog shows one operating point's samples as an editable table and keeps the widgets and the
 * view model in step. Opening a point loads the model, FillPointView copies its texts into the
 * table, and ColorPointView then works out the colours and stores them in PointViewColors before
 * painting. Edits travel the other way, from the table's change signal through CellEdited into the
 * model, and reach Save only by the button. The Filling flag is shared by these paths: it tells
 * the program's own changes to items from the user's.
 */
#include "UFormRT.h"

#include "UWindowHelpers.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 365; // the window's client width
constexpr int kColumnWidth = 64;
constexpr int kRowHeight = 24;

// Six hex digits with leading zeros, so 0xA0 becomes "#0000a0". The red byte is the highest, the
// same order in which PaintCell hands a colour to QColor::fromRgb.
QString ColorCss(TColor c) {
    return QStringLiteral("#%1").arg(c, 6, 16, QLatin1Char('0'));
}

QLabel* Bold(QLabel* Label) {
    QFont f = Label->font();
    f.setBold(true);
    Label->setFont(f);
    return Label;
}
} // namespace

// Model must not be null: PointView is bound to *OwnedModel right away. The class declares
// OwnedModel before PointView, and that order has to stay, because members are initialised in the
// order of declaration.
TFRT::TFRT(std::unique_ptr<TPointViewModel> Model, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowCloseButtonHint), OwnedModel(std::move(Model)),
      PointView(*OwnedModel) {
    setObjectName(QStringLiteral("FRT"));
    setWindowTitle(QStringLiteral("Просмотр режимной точки"));
    setFont(TunerWindowFont());

    auto* intro = new QLabel(
        QStringLiteral("Здесь отображаются зафиксированные значения для выбранной режимной точки"));
    intro->setWordWrap(true);
    RpmValue = Bold(new QLabel);
    RpmValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RpmValue->setMinimumWidth(40);
    DrosValue = Bold(new QLabel);
    auto* values = new QHBoxLayout;
    values->addWidget(new QLabel(QStringLiteral("RPM:")));
    values->addWidget(RpmValue);
    values->addSpacing(24);
    values->addWidget(new QLabel(QStringLiteral("Дросель:")));
    values->addWidget(DrosValue);
    values->addStretch(1);
    auto* warning = new QLabel(QStringLiteral("Редактируйте с осторожностью. Одно неверное "
                                              "значение может испортить все обучение в этой РТ"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #A00000;"));

    Table = new QTableWidget(0, TPointViewModel::ColumnCount);
    QStringList headers;
    for (int c = 0; c < TPointViewModel::ColumnCount; ++c)
        headers << TPointViewModel::HeaderText(c);
    Table->setHorizontalHeaderLabels(headers);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->horizontalHeader()->setFixedHeight(kRowHeight);
    Table->horizontalHeader()->setHighlightSections(false);
    Table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; border: 0; border-right: 1px solid "
                       "#A0A0A0; border-bottom: 1px solid #A0A0A0; }")
            .arg(ColorCss(TPointViewModel::HeaderColor)));
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is shown even for a short table, so its width is a constant that FitColumns can
    // reckon with and the columns do not shift as samples arrive.
    Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // Mouse events over the cells go to the viewport, not to the table itself, so the filter has
    // to sit there.
    Table->viewport()->installEventFilter(this);
    // The signal comes for changes made by code as well as by typing; without the Filling test
    // each refill would be written back to the model as edits.
    connect(Table, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!Filling) CellEdited(row, column);
    });

    RowMenu = new QMenu(this);
    RowMenu->addAction(QStringLiteral("Удалить запись"), this,
                       [this] { DeleteRow(Table->currentRow()); });

    SaveButton = new QPushButton(QStringLiteral("Сохранить"));
    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    // Enter commits a cell; it must not save the point or close the window by accident.
    SaveButton->setAutoDefault(false);
    CloseButton->setAutoDefault(false);
    connect(SaveButton, &QPushButton::clicked, this, &TFRT::Save);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(values);
    layout->addWidget(warning);
    layout->addWidget(Table, 1, Qt::AlignHCenter);
    layout->addLayout(buttons);
    // The margins are known only once the layout exists, and the table's fixed width must be set
    // before the minimum size is asked for below.
    FitColumns(kWidth - layout->contentsMargins().left() - layout->contentsMargins().right());
    // The documented size, unless the texts need more in this font.
    setFixedSize(std::max(kWidth, minimumSizeHint().width()),
                 std::max(469, minimumSizeHint().height()));

    // The model's header row keeps its colour in the colour memory too.
    for (int c = 0; c < TPointViewModel::ColumnCount; ++c)
        SetCellColor(PointViewColors, c, 0, TPointViewModel::HeaderColor);
    FillPointView();
}

void TFRT::FitColumns(int Room) {
    // The value columns as wide as their captions need, at least the documented 64; the sample
    // numbers take what is left of the room, up to 64, and at least a four-digit number's width.
    int values = 0;
    for (int c = 1; c < TPointViewModel::ColumnCount; ++c) {
        // Twelve pixels of padding go with the caption: one 60 pixels wide gives a column of 72,
        // one of 40 gives 52 and is raised to 64.
        const int w = std::max(
            kColumnWidth, fontMetrics().horizontalAdvance(TPointViewModel::HeaderText(c)) + 12);
        Table->setColumnWidth(c, w);
        values += w;
    }
    // What the table needs besides its columns: the frame on both sides and the vertical scroll
    // bar.
    const int chrome = 2 * Table->frameWidth() + Table->verticalScrollBar()->sizeHint().width();
    QFont bold = Table->font();
    bold.setBold(true); // a new sample's number
    const int least = QFontMetrics(bold).horizontalAdvance(QStringLiteral("0000")) + 12;
    // The lower limit wins. With least = 40, a remainder of 50 gives 50, a remainder of 80 is cut
    // to 64, and a remainder of 20 is raised to 40, which makes the table wider than Room.
    const int first = std::max(least, std::min(kColumnWidth, Room - chrome - values));
    Table->setColumnWidth(0, first);
    Table->setFixedWidth(first + values + chrome);
}

void TFRT::showEvent(QShowEvent* Event) {
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; the user's placement is left alone then.
    if (!Event->spontaneous()) CentreOnOwner(*this);
    QDialog::showEvent(Event);
}

void TFRT::ShowPointView(int RtNum, int Rpm, int Dros) {
    PointView.ShowPointView(RtNum, Rpm, Dros);
    RpmValue->setText(PointView.RpmText);
    DrosValue->setText(PointView.DrosText);
    FillPointView();
    // show() does nothing for a window that is visible already, so one hidden behind others has to
    // be raised and activated instead.
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
}

// Items are made once and then reused, so everything an earlier fill or edit may have changed is
// set again: text, hint, text colour, font and flags. Rows before FirstRow keep their items as
// they are, apart from the background.
void TFRT::FillPointView(int FirstRow) {
    Filling = true;
    const int rows = PointView.RowCount() - 1; // without the header row
    Table->setRowCount(rows);
    for (int r = FirstRow; r < rows; ++r)
        for (int c = 0; c < TPointViewModel::ColumnCount; ++c) {
            QTableWidgetItem* item = Table->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                Table->setItem(r, c, item);
            }
            item->setText(PointView.Cell(r + 1, c));
            item->setTextAlignment(Qt::AlignCenter);
            item->setToolTip(c == 0 ? PointView.RowHint(r + 1) : QString());
            // An empty brush returns the cell to the default text colour and so removes the red
            // that CellEdited may have left.
            item->setForeground(QBrush());
            QFont font = Table->font();
            font.setBold(c == 0 && PointView.IsNewRow(r + 1));
            item->setFont(font);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Column 0 holds the sample's number and can be selected but not edited.
            if (c > 0) flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
        }
    Filling = false;
    ColorPointView();
}

void TFRT::ColorPointView() {
    const int last = PointView.RowCount() - 1;
    for (int c = 1; c < TPointViewModel::ColumnCount; ++c) {
        // Values and Rows run in parallel: the value at index i belongs to model row Rows[i].
        // Column 0 has no scale, so the loop starts at 1.
        const TPointViewColumnScale s = PointView.ColumnScale(c);
        const TGradientColors scale = MakeGradient(s.Values, TPointViewModel::StartColor, s.Centre,
                                                   s.Range, TPointViewModel::EndColor);
        for (size_t i = 0; i < s.Values.size(); ++i)
            SetCellColor(PointViewColors, c, s.Rows[i], GetGradientColor(scale, s.Values[i]));
        // The last model row is the empty one and gets the plain window colour rather than one
        // from the gradient.
        SetCellColor(PointViewColors, c, last, kWindowColor);
    }
    for (int r = 1; r <= last; ++r)
        for (int c = 0; c < TPointViewModel::ColumnCount; ++c)
            PaintCell(r, c);
    Table->viewport()->update();
}

// Row counts in the model's rows. Filling is put back to its former value, not simply cleared, so
// a call from inside a fill would not end that fill's protection.
void TFRT::PaintCell(int Row, int Column) {
    QTableWidgetItem* item = Table->item(Row - 1, Column);
    if (!item) return;
    const bool wasFilling = Filling;
    Filling = true;
    item->setBackground(
        QColor::fromRgb(StoredCellColor(PointViewColors, Column, Row, kWindowColor)));
    Filling = wasFilling;
}

void TFRT::CellEdited(int TableRow, int Column) {
    QTableWidgetItem* item = Table->item(TableRow, Column);
    if (!item) return;
    // The text goes to the model whatever the verdict below says; a doubtful value is marked, not
    // refused.
    PointView.SetCell(TableRow + 1, Column, item->text());
    // An edit does not recolour; the cell's hint says what "Сохранить" will make of it.
    const TPointCellVerdict verdict = TPointViewModel::CheckCell(Column, item->text());
    // Changing the hint or the text colour raises cellChanged too, and without the flag this
    // method would call itself again.
    Filling = true;
    item->setToolTip(verdict.Text);
    item->setForeground(verdict.Check == TPointCellCheck::Ok ? QBrush()
                                                             : QBrush(QColor(0xA0, 0, 0)));
    Filling = false;
}

void TFRT::DeleteRow(int TableRow) {
    // The model decides whether the row may go. After a deletion the rows below move up, so the
    // whole table is filled again.
    if (!PointView.DeleteRow(TableRow + 1)) return;
    FillPointView();
}

void TFRT::PointSampleKept(int RtNum) {
    if (!isVisible() || RtNum != PointView.PointViewRtNum) return;
    // The new rows take the place of the empty last row and follow it; the rows above keep
    // their texts and the marks of the user's edits, and only take the new colours.
    const int emptyRow = Table->rowCount() - 1;
    // With 5 table rows the empty one is row 4, and filling starts there. The lower bound of 0
    // covers a table without rows, where emptyRow is -1.
    if (PointView.AppendNewSamples() > 0) FillPointView(std::max(emptyRow, 0));
}

void TFRT::Save() {
    PointView.Save();
    // The refill shows the texts the model holds after saving and clears the red marks and hints
    // of the edits.
    FillPointView();
}

bool TFRT::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Table->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex at = Table->indexAt(mouse->position().toPoint());
            if (at.isValid()) {
                // The clicked cell becomes current first, because the menu's delete action works
                // on currentRow.
                Table->setCurrentCell(at.row(), at.column());
                RowMenu->popup(mouse->globalPosition().toPoint());
            }
            // The right button's release is used up even over empty space, where no menu opens.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
