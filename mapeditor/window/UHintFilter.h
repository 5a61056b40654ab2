#pragma once

#include <QObject>

// Application-wide: a '#' in a widget's hint text shows as a line break.
class THintFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
