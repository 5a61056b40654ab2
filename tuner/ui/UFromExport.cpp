#include "UFromExport.h"

#include "UWindowHelpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TFExport::TFExport(const TFlowMaker<TExportFlow, IExportView>& MakeFlow, IUserDialogs& Dialogs,
                   std::function<void()> OptionsChanged, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      TUserDialogsRelay(Dialogs), OwnedFlow(MakeFlow(*this)), ExportFlow(*OwnedFlow),
      OptionsChanged(std::move(OptionsChanged)) {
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
            if (!on) return;
            ExportFlow.Choice = table;
            ShowCounts();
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
    layout->addWidget(BuildPrepareGroup());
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
        ShowOptions();
        CentreOnOwner(*this);
    }
    QDialog::showEvent(Event);
}

void TFExport::Export() {
    if (ExportFlow.Export() == TExportResult::Close) accept();
}

QWidget* TFExport::BuildPrepareGroup() {
    auto* group = new QGroupBox(QStringLiteral("Подготовка таблиц"));
    auto* g = new QVBoxLayout(group);
    NodeFitBox = new QCheckBox(QStringLiteral("Перенести записи к узлам"));
    NodeFitBox->setToolTip(QStringLiteral(
        "БЦН каждой записи переносится к узлу по форме таблицы прошивки: запись, снятая в "
        "стороне от узла, не сдвигает его значение"));
    TrustedOnlyBox = new QCheckBox(QStringLiteral("Только надёжные точки"));
    FillBox = new QCheckBox(QStringLiteral("Заполнить соседние точки, радиус"));
    FillRadiusSpin = new QSpinBox;
    FillRadiusSpin->setRange(kFillRadiusMin, kFillRadiusMax);
    SmoothBox = new QCheckBox(QStringLiteral("Сгладить"));
    LimitBox = new QCheckBox(QStringLiteral("Ограничить изменение ±"));
    LimitSpin = new QSpinBox;
    LimitSpin->setRange(kLimitPercentMin, kLimitPercentMax);
    LimitSpin->setSuffix(QStringLiteral(" %"));
    CountsLabel = new QLabel;
    CountsLabel->setWordWrap(true);
    // The window has a fixed size: room for both tables' counts, each wrapped once.
    CountsLabel->setMinimumHeight(CountsLabel->fontMetrics().lineSpacing() * 4);
    CountsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto row = [](QWidget* a, QWidget* b) {
        auto* r = new QHBoxLayout;
        r->addWidget(a);
        r->addWidget(b);
        r->addStretch(1);
        return r;
    };
    g->addWidget(NodeFitBox);
    g->addWidget(TrustedOnlyBox);
    g->addLayout(row(FillBox, FillRadiusSpin));
    g->addWidget(SmoothBox);
    g->addLayout(row(LimitBox, LimitSpin));
    g->addWidget(CountsLabel);

    for (QCheckBox* box : {NodeFitBox, TrustedOnlyBox, FillBox, SmoothBox, LimitBox})
        connect(box, &QCheckBox::toggled, this, [this] { OptionsEdited(); });
    for (QSpinBox* spin : {FillRadiusSpin, LimitSpin})
        connect(spin, &QSpinBox::valueChanged, this, [this] { OptionsEdited(); });
    ShowOptions();
    return group;
}

void TFExport::ShowOptions() {
    const TPrepareOptions& o = ExportFlow.Options();
    Loading = true;
    NodeFitBox->setChecked(o.NodeFit);
    TrustedOnlyBox->setChecked(o.TrustedOnly);
    FillBox->setChecked(o.Fill);
    FillRadiusSpin->setValue(o.FillRadius);
    SmoothBox->setChecked(o.Smooth);
    LimitBox->setChecked(o.Limit);
    LimitSpin->setValue(o.LimitPercent);
    Loading = false;
    ShowCounts();
}

void TFExport::OptionsEdited() {
    if (Loading) return;
    TPrepareOptions& o = ExportFlow.Options();
    o.NodeFit = NodeFitBox->isChecked();
    o.TrustedOnly = TrustedOnlyBox->isChecked();
    o.Fill = FillBox->isChecked();
    o.FillRadius = FillRadiusSpin->value();
    o.Smooth = SmoothBox->isChecked();
    o.Limit = LimitBox->isChecked();
    o.LimitPercent = LimitSpin->value();
    ShowCounts();
    if (OptionsChanged) OptionsChanged();
}

void TFExport::ShowCounts() {
    if (CountsLabel) CountsLabel->setText(ExportFlow.CountsText());
}
