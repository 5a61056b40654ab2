#include "UPanelStrip.h"

#include <algorithm>

void TPanelStrip::AddPanel(QWidget* Panel, int Width) {
    Panel->setParent(this);
    Panel->setFixedWidth(Width);
    Panels.push_back(Panel);
    Place();
    updateGeometry();
}

void TPanelStrip::SetPanelShown(QWidget* Panel, bool Shown) {
    if (Panel->isHidden() != Shown) return;
    Panel->setVisible(Shown);
    Place();
    updateGeometry();
}

QSize TPanelStrip::sizeHint() const {
    int w = 0, h = 0;
    for (const QWidget* p : Panels) {
        if (p->isHidden()) continue;
        w += p->width() + 2;
        h = std::max(h, p->sizeHint().height());
    }
    return {w, h};
}

void TPanelStrip::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    Place();
}

void TPanelStrip::Place() {
    int x = 0;
    for (QWidget* p : Panels) {
        if (p->isHidden()) continue;
        p->setGeometry(x, 0, p->width(), height());
        x += p->width() + 2;
    }
}
