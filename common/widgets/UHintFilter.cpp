#include "UHintFilter.h"

#include <QAction>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenuBar>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace {
// Room the tip's frame and margins take from kHintMaxWidth.
constexpr int kHintFrame = 16;

// A bar command's own hint; an action without one reports its caption, which is no hint.
QString MenuBarHint(const QMenuBar& bar, const QPoint& pos) {
    const QAction* action = bar.actionAt(pos);
    if (!action || action->menu()) return QString();
    const QString hint = action->toolTip();
    return hint == QString(action->text()).remove(u'&') ? QString() : hint;
}
} // namespace

QString WrapHint(const QString& Hint, const QFontMetrics& Metrics, int MaxWidth) {
    QStringList out;
    for (const QString& line : QString(Hint).replace(u'#', u'\n').split(u'\n')) {
        if (Metrics.horizontalAdvance(line) <= MaxWidth) {
            out << line;
            continue;
        }
        QString current;
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = current.isEmpty() ? word : current + u' ' + word;
            if (!current.isEmpty() && Metrics.horizontalAdvance(joined) > MaxWidth) {
                out << current;
                current = word;
            } else {
                current = joined;
            }
        }
        out << current;
    }
    return out.join(u'\n');
}

bool THintFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto* bar = qobject_cast<const QMenuBar*>(widget);
    QString hint = bar ? MenuBarHint(*bar, help->pos()) : widget->toolTip();
    if (hint.isEmpty() || DisplayMs <= 0) {
        if (bar) QToolTip::hideText();
        return bar != nullptr;
    }
    hint = WrapHint(hint, QFontMetrics(QToolTip::font()), kHintMaxWidth - kHintFrame);
    QToolTip::showText(help->globalPos(), hint, widget, QRect(), DisplayMs);
    return true;
}

int THintStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return WakeUpMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
