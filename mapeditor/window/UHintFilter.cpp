#include "UHintFilter.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

bool THintFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QString hint = widget->toolTip();
    if (!hint.contains(u'#')) return false;
    hint.replace(u'#', u'\n');
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, widget);
    return true;
}
