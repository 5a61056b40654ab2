#include "UPanelStrip.h"

#include <algorithm>

void TPanelStrip::AddPanel(QWidget* Panel, int Width) {
    Panel->setParent(this);
    Panel->setFixedWidth(Width);
    Panels.push_back(Panel);
    Place();
    updateGeometry();
}

QSize TPanelStrip::sizeHint() const {
    int w = 0, h = 0;
    for (const QWidget* p : Panels) {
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
        p->setGeometry(x, 0, p->width(), height());
        x += p->width() + 2;
    }
}
