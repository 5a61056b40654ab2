#include "UFormCtpMap.h"

#include "UWindowHelpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFCtpMap::TFCtpMap(const TFlowMaker<TMapChooser, IMapChooserView>& MakeChooser,
                   IUserDialogs& Dialogs, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowCloseButtonHint), TUserDialogsRelay(Dialogs),
      OwnedChooser(MakeChooser(*this)), MapChooser(*OwnedChooser) {
    setObjectName(QStringLiteral("FCtpMap"));
    setWindowTitle(QStringLiteral("Карта прошивки"));
    setFont(TunerWindowFont());

    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    FirmwareName = new QLabel(QStringLiteral("Unknown.bin"));
    QFont bold = FirmwareName->font();
    bold.setBold(true);
    FirmwareName->setFont(bold);
    auto* firmware = new QHBoxLayout;
    firmware->addWidget(new QLabel(QStringLiteral("Прошивка:")));
    firmware->addWidget(FirmwareName, 1);
    auto* text = new QLabel(
        QStringLiteral("Укажите карту с помощью которой надо открыть указанную прошвику:"));
    text->setWordWrap(true);
    MapList = new QListWidget;
    MapList->viewport()->installEventFilter(this);
    connect(MapList, &QListWidget::itemDoubleClicked, this, &TFCtpMap::DoubleClickItem);
    OtherLink = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#0000FF\">Другая...</a>"));
    OtherLink->setCursor(Qt::PointingHandCursor);
    OtherLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(OtherLink, &QLabel::linkActivated, this, &TFCtpMap::ChooseOther);
    auto* p = new QVBoxLayout(panel);
    p->addLayout(firmware);
    p->addWidget(text);
    p->addWidget(MapList, 1);
    p->addWidget(OtherLink, 0, Qt::AlignRight);

    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
    // The documented size, unless the texts need more in this font.
    setFixedSize(std::max(229, minimumSizeHint().width()),
                 std::max(361, minimumSizeHint().height()));
}

void TFCtpMap::showEvent(QShowEvent* Event) {
    if (!Event->spontaneous()) {
        MapList->clear();
        MapList->addItems(MapChooser.Show());
        CentreOnOwner(*this);
    }
    QDialog::showEvent(Event);
}

void TFCtpMap::DoubleClickItem() {
    QListWidgetItem* item = MapList->currentItem();
    const QString text = item && item->isSelected() ? item->text() : QString();
    if (MapChooser.DoubleClick(text) == TMapChooserResult::Ok) Finish(TMapChooserResult::Ok);
}

void TFCtpMap::ChooseOther() {
    Finish(MapChooser.ChooseOther());
}

void TFCtpMap::Finish(TMapChooserResult Result) {
    QDialog::done(MapChooser.Close(Result) == TMapChooserResult::Ok ? Accepted : Rejected);
}

void TFCtpMap::done(int Result) {
    // The close box, Esc and "Отмена" come here with Rejected; an Ok is checked by the flow.
    Finish(Result == Accepted ? TMapChooserResult::Ok : TMapChooserResult::Cancel);
}

bool TFCtpMap::eventFilter(QObject* Watched, QEvent* Event) {
    // A click on the list's empty part removes the selection.
    if (Watched == MapList->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (!MapList->itemAt(mouse->position().toPoint())) {
            MapList->clearSelection();
            MapList->setCurrentItem(nullptr);
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
