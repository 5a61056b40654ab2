#include "UFormAbout.h"

#include "AppDir.h"
#include "ReadmePath.h"
#include "UProgramInfo.h"
#include "UWindowHelpers.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QLabel* WrappedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QLabel* PathLabel(const QString& text, const QString& path) {
    auto* label = WrappedLabel(QString());
    const QString shown = QDir::toNativeSeparators(text).toHtmlEscaped();
    if (path.isEmpty()) {
        label->setText(shown);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    } else {
        label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), shown));
        label->setOpenExternalLinks(true);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    return label;
}
} // namespace

TFAbout::TFAbout(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setFont(TunerWindowFont());

    const TAboutInfo info = AboutInfo(ProgramReadmePath(), GetAppDir(),
                                      GetConfigFilePath(QStringLiteral("config.ini")));

    Title = new QLabel;
    QFont big(QStringLiteral("Tahoma"));
    big.setPointSize(14);
    Title->setFont(big);
    Purpose = WrappedLabel(info.Purpose);

    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(10);
    rows->setVerticalSpacing(8);
    rows->setColumnStretch(1, 1);
    for (const TAboutRow& row : info.Rows) {
        const int r = rows->rowCount();
        auto* caption = new QLabel(row.Caption);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        rows->addWidget(caption, r, 0, Qt::AlignTop);
        QLabel* text = PathLabel(row.Text, row.Path);
        rows->addWidget(text, r, 1);
        RowTexts.push_back(text);
    }

    Companions = WrappedLabel(info.Companions);
    Keys = WrappedLabel(info.Keys);
    Keys->setStyleSheet(QStringLiteral("color: #505050"));

    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(Title);
    layout->addSpacing(6);
    layout->addWidget(Purpose);
    layout->addSpacing(10);
    layout->addWidget(rule);
    layout->addSpacing(10);
    layout->addLayout(rows);
    layout->addSpacing(14);
    layout->addWidget(Companions);
    layout->addSpacing(10);
    layout->addWidget(Keys);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(425, 417);
}

void TFAbout::showEvent(QShowEvent* Event) {
    if (!Event->spontaneous()) {
        Title->setText(ProgramTitle());
        CentreOnOwner(*this);
    }
    QDialog::showEvent(Event);
}
