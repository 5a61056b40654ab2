#include "UStudyPanelWidget.h"

#include "UStatusPictures.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// A palette, not a style sheet: this runs for every label on every live sample.
void SetTextColor(QLabel* label, uint32_t color) {
    const QColor c = QColor::fromRgb(color);
    if (label->palette().color(QPalette::WindowText) == c) return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}
} // namespace

TStudyPanelWidget::TStudyPanelWidget(const TStudyPanel& Panel, QWidget* Parent)
    : QScrollArea(Parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    QFont valueFont = font();
    valueFont.setBold(true);
    valueFont.setPointSize(12);
    for (size_t i = 0; i < Rows.size(); ++i) {
        const TStudyPanelRow& row = Panel.Rows[i];
        TRowWidgets& w = Rows[i];
        w.Box = new QWidget(inner);
        auto* rowColumn = new QVBoxLayout(w.Box);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(2);
        w.Check = new QCheckBox(row.Caption, w.Box);
        w.Check->setToolTip(row.Hint);
        w.Check->setChecked(true);
        w.Check->setEnabled(row.Enabled);
        const int index = static_cast<int>(i);
        connect(w.Check, &QCheckBox::toggled, this,
                [this, index](bool on) { emit ConditionToggled(index, on); });
        rowColumn->addWidget(w.Check);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(18, 0, 0, 2);
        w.Picture = new QLabel(w.Box);
        w.Picture->setFixedSize(16, 16);
        w.Picture->setVisible(false);
        line->addWidget(w.Picture);
        w.Value1 = new QLabel(row.Value1, w.Box);
        w.Value1->setFont(valueFont);
        line->addWidget(w.Value1);
        if (!row.Value2.isEmpty()) {
            // Two numbers side by side must not read as one ("1630 10%").
            line->addSpacing(QFontMetrics(valueFont).horizontalAdvance(QStringLiteral("  ")));
            w.Value2 = new QLabel(row.Value2, w.Box);
            w.Value2->setFont(valueFont);
            line->addWidget(w.Value2);
        }
        line->addStretch(1);
        rowColumn->addLayout(line);
        w.Box->setVisible(row.Visible);
        column->addWidget(w.Box);
        SetTextColor(w.Value1, row.ValueColor);
        if (w.Value2) SetTextColor(w.Value2, row.ValueColor);
    }
    column->addStretch(1);
    setWidget(inner);
}

QLabel* TStudyPanelWidget::Value(int Row, int Index) const {
    const TRowWidgets& w = Rows[static_cast<size_t>(Row)];
    return Index == 0 ? w.Value1 : w.Value2;
}

void TStudyPanelWidget::SetChecks(const TSettingsControl& Control) {
    TStudyPanel names;
    for (size_t i = 0; i < Rows.size(); ++i)
        Rows[i].Check->setChecked(Control.*names.Rows[i].Setting);
}

void TStudyPanelWidget::ShowPanel(const TStudyPanel& Panel) {
    for (size_t i = 0; i < Rows.size(); ++i) {
        const TStudyPanelRow& row = Panel.Rows[i];
        TRowWidgets& w = Rows[i];
        if (w.Box->isHidden() == row.Visible) w.Box->setVisible(row.Visible);
        w.Value1->setText(row.Value1);
        SetTextColor(w.Value1, row.ValueColor);
        if (w.Value2) {
            w.Value2->setText(row.Value2);
            SetTextColor(w.Value2, row.ValueColor);
        }
        w.Picture->setVisible(row.PictureVisible);
        // Repeated samples with the same outcome do not redraw the picture.
        if (row.PictureVisible && row.Picture != w.ShownPicture && row.Picture >= 0) {
            w.Picture->setPixmap(
                StatusPicture(row.Picture)
                    .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            w.ShownPicture = row.Picture;
        }
    }
}

void TStudyPanelWidget::resizeEvent(QResizeEvent* Event) {
    QScrollArea::resizeEvent(Event);
    // A border only while the vertical scroll bar shows.
    setFrameShape(verticalScrollBar()->isVisible() ? QFrame::Box : QFrame::NoFrame);
}
