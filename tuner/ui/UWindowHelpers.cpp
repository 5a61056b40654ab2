#include "UWindowHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QFont TunerWindowFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

void SetElidedText(QLabel& Label, const QString& Text, Qt::TextElideMode Mode) {
    const QFontMetrics fm = Label.fontMetrics();
    // A framed label indents its text by half an 'x'; the room is kept on both sides.
    const int room = Label.contentsRect().width() - 2 * Label.margin() - fm.horizontalAdvance(u'x');
    const QString shown = fm.elidedText(Text, Mode, std::max(room, 0));
    Label.setText(shown);
    Label.setToolTip(shown == Text ? QString() : Text);
}

void CentreOnOwner(QWidget& Window) {
    const QWidget* owner = Window.parentWidget() ? Window.parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : Window.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QPoint centre =
        owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
    QRect frame = Window.frameGeometry();
    frame.moveCenter(centre);
    if (area.isValid()) {
        // Keep the title bar reachable when the owner hangs over a screen edge.
        frame.moveLeft(std::clamp(frame.left(), area.left(),
                                  std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(),
                                 std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    Window.move(frame.topLeft());
}
