#include "UHintFilter.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

bool THintFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QString hint = widget->toolTip();
    if (hint.isEmpty() || DisplayMs <= 0) return false;
    hint.replace(u'#', u'\n');
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, widget, QRect(),
                       DisplayMs);
    return true;
}

int THintStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return WakeUpMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
