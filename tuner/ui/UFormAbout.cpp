#include "UFormAbout.h"

#include "UProgramInfo.h"
#include "UWindowHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

QString TunerReadmePath() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {exeDir + QStringLiteral("/README.md"), exeDir + QStringLiteral("/../README.md"),
          exeDir + QStringLiteral("/../../README.md")})
        if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
    return QStringLiteral(ORVALIS_SOURCE_README);
}

TFAbout::TFAbout(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setFont(TunerWindowFont());

    Title = new QLabel;
    QFont big(QStringLiteral("Tahoma"));
    big.setPointSize(14);
    Title->setFont(big);
    QtLine = new QLabel(AboutQtLine());
    const QString readme = QDir::toNativeSeparators(TunerReadmePath());
    ReadmeLine =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(QUrl::fromLocalFile(TunerReadmePath()).toString(QUrl::FullyEncoded),
                            readme.toHtmlEscaped()));
    ReadmeLine->setWordWrap(true);
    ReadmeLine->setOpenExternalLinks(true);
    ReadmeLine->setTextInteractionFlags(Qt::TextBrowserInteraction);

    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Title);
    layout->addSpacing(8);
    layout->addWidget(QtLine);
    layout->addWidget(ReadmeLine);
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
