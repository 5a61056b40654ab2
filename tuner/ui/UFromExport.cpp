#include "UFromExport.h"

#include "UWindowHelpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFExport::TFExport(TTunerState& State, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      ExportFlow(State, *this) {
    setObjectName(QStringLiteral("FExport"));
    setWindowTitle(QStringLiteral("Настройки экспорта"));
    setFont(TunerWindowFont());

    auto* group = new QGroupBox(QStringLiteral("Экспорт"));
    auto* g = new QVBoxLayout(group);
    auto* text = new QLabel(
        QStringLiteral("Укажите какую именно таблицу обучения вы хотите экспортировать"));
    text->setWordWrap(true);
    ChoicePcn = new QRadioButton(QStringLiteral("Поправка циклового наполнения"));
    ChoiceBcn = new QRadioButton(QStringLiteral("Базовое цикловое наполнение"));
    ChoiceBoth = new QRadioButton(QStringLiteral("Обе таблицы"));
    g->addWidget(text);
    g->addWidget(ChoicePcn);
    g->addWidget(ChoiceBcn);
    g->addWidget(ChoiceBoth);
    const std::array<std::pair<QRadioButton*, TCteTables>, 3> choices = {
        std::pair{ChoicePcn, TCteTables::Pcn}, std::pair{ChoiceBcn, TCteTables::Bcn},
        std::pair{ChoiceBoth, TCteTables::Both}};
    for (const auto& [button, table] : choices)
        connect(button, &QRadioButton::toggled, this, [this, table](bool on) {
            if (on) ExportFlow.Choice = table;
        });

    ExportButton = new QPushButton(QStringLiteral("Экспорт"));
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    ExportButton->setDefault(true);
    connect(ExportButton, &QPushButton::clicked, this, &TFExport::Export);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ExportButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setFixedSize(std::max(300, sizeHint().width()), sizeHint().height());
}

void TFExport::showEvent(QShowEvent* Event) {
    if (!Event->spontaneous()) {
        switch (ExportFlow.Choice) {
        case TCteTables::Pcn:
            ChoicePcn->setChecked(true);
            break;
        case TCteTables::Bcn:
            ChoiceBcn->setChecked(true);
            break;
        case TCteTables::Both:
            ChoiceBoth->setChecked(true);
            break;
        }
        CentreOnOwner(*this);
    }
    QDialog::showEvent(Event);
}

void TFExport::Export() {
    if (ExportFlow.Export() == TExportResult::Close) accept();
}

QString TFExport::AskSaveFileName(const TFileDialogRequest& Request) {
    if (AnswerSave) return AnswerSave(Request);
    return ExecSaveDialog(this, Request);
}

void TFExport::ShowMessage(const QString& Text) {
    if (OnMessage) return OnMessage(Text);
    QString text = Text;
    text.replace(u'\r', u'\n');
    QMessageBox::warning(this, QApplication::applicationName(), text);
}
