#pragma once

#include <QObject>
#include <QProxyStyle>

class QFontMetrics;

// Hints are at most this wide on screen (the frame included).
constexpr int kHintMaxWidth = 400;

// The hint's lines: each '#' is a line break, and a line wider than MaxWidth in Metrics is
// wrapped at blanks. A single word wider than that keeps its own line.
QString WrapHint(const QString& Hint, const QFontMetrics& Metrics, int MaxWidth);

// Application-wide: a '#' in a widget's hint text shows as a line break, long lines wrap so a
// hint stays within kHintMaxWidth, and a hint stays DisplayMs on screen. Commands placed on a
// menu bar itself (not its menus) show their hints as well.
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
