#pragma once

#include <QObject>
#include <QProxyStyle>

// Application-wide: a '#' in a widget's hint text shows as a line break, and a hint stays
// DisplayMs on screen.
class THintFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int DisplayMs = 10000;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The application's style with hints appearing WakeUpMs after the mouse stops.
class THintStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int WakeUpMs = 300;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};
