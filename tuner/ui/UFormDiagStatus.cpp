#include "UFormDiagStatus.h"

#include "UProgramInfo.h"
#include "UWindowHelpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFDiagStatus::TFDiagStatus(const QStringList& Lines, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      Lines(Lines) {
    setObjectName(QStringLiteral("FDiagStatus"));
    setWindowTitle(QStringLiteral("Лог статусов диагностики"));
    setFont(TunerWindowFont());

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* f = new QVBoxLayout(frame);
    f->addWidget(new QLabel(QStringLiteral("Здесь отображается лог статусов диагностики:")));
    List = new QListWidget;
    List->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    List->setUniformItemSizes(true);
    f->addWidget(List, 1);
    auto* note = new QLabel(QStringLiteral("В основном эта информация является отладочной и какой "
                                           "либо ценности она не представляет."));
    note->setWordWrap(true);
    f->addWidget(note);

    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);
    setFixedSize(553, 320);
}

void TFDiagStatus::showEvent(QShowEvent* Event) {
    if (!Event->spontaneous()) {
        List->clear();
        List->addItems(Lines);
        const QFontMetrics metrics = List->fontMetrics();
        Extent = StatusLogExtent(
            Lines, [&metrics](const QString& line) { return metrics.horizontalAdvance(line); });
        // Every row as wide as the widest line: the list scrolls sideways to that extent.
        const int height = metrics.height() + 2;
        for (int i = 0; i < List->count(); ++i)
            List->item(i)->setSizeHint(QSize(Extent, height));
        CentreOnOwner(*this);
    }
    QDialog::showEvent(Event);
}
