#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Texts that do not fit the widget showing them: a caption, label, check box, button, group
// title, tab, header or list item cut short, a list that scrolls sideways, a label cut short
// with "…" whose hint does not hold its whole text, a widget reaching past its parent's edge,
// or (where Cells is set) a table cell whose text is wider than its column (a cell whose hint
// holds its whole text may end in "…"). Only widgets the window shows are looked at. One line per
// fault, naming the widget's class and object name, its text and the pixels it needs and has.
QStringList FindCutTexts(const QWidget& Window, bool Cells = false);
