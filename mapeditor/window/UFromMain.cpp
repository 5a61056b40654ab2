#include "UFromMain.h"

#include "IniFile.h"
#include "ReadmePath.h"
#include "UIniImport.h"
#include "UMapChecks.h"
#include "UMapEditorUi.h"
#include "UMapFile.h"
#include "UStringGrid.h"
#include "UTextInput.h"
#include "UXmlImport.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const int kColumnWidths[kGridColumnCount] = {250, 30, 60, 60, 60, 40, 40, 40, 40, 40, 64};

TFileDialogOptions OvmOpenOptions(const TAppSettings& s) {
    return {QStringLiteral("Загрузить карту Orvalis..."),
            QStringLiteral("Файлы карт Orvalis|*.ovm"), QStringLiteral("ovm"), s.Pathes.OpenCalibr,
            QString()};
}

TFileDialogOptions IniOpenOptions(const TAppSettings& s) {
    return {QStringLiteral("Загрузить экспортированную карту CTP..."),
            QStringLiteral("Экспортированные карты CTP|*.ini"), QStringLiteral("ini"),
            s.Pathes.OpenIni, QString()};
}

TFileDialogOptions XmlOpenOptions(const TAppSettings& s) {
    return {QStringLiteral("Загрузить декомпелированную карту CTP..."),
            QStringLiteral("Файлы XML|*.xml"), QStringLiteral("xml"), s.Pathes.OpenXml, QString()};
}

TFileDialogOptions OvmSaveOptions(const TAppSettings& s, const QString& name) {
    return {QStringLiteral("Сохранить карту Orvalis..."), QStringLiteral("Карты Orvalis|*.ovm"),
            QStringLiteral("ovm"), s.Pathes.SaveCalibr, name};
}

QPushButton* MakeButton(const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    return button;
}
} // namespace

QUrl ProjectReadmeUrl() {
    return QUrl::fromLocalFile(ProgramReadmePath());
}

TFMain::TFMain(TMapEditorUi& ui, QWidget* parent) : QWidget(parent), Ui(ui), GridView(nullptr) {
    CreateControls();
    GridView = TTableGrid(Grid);
    CurrentMapName.clear();
    AppSettings = LoadAppSettings(AppSettingsPath());
    RefreshCaption();
}

void TFMain::CreateControls() {
    resize(794, 442);
    setMinimumSize(794, 262);

    ButtonLoadOvm =
        MakeButton(QStringLiteral("Load OVM"), QStringLiteral("Загрузить карту Orvalis"), this);
    ButtonLoadIni = MakeButton(QStringLiteral("Load INI"),
                               QStringLiteral("Загрузить экспортированную карту CTP"), this);
    ButtonLoadXml =
        MakeButton(QStringLiteral("Load XML"),
                   QStringLiteral("Загрузить карту CTP преобразованную в формат XML"), this);
    ButtonSaveOvm = MakeButton(QStringLiteral("Save OVM"),
                               QStringLiteral("Сохранить карту в формат Orvalis"), this);
    ButtonLoadOvm->setDefault(true);
    connect(ButtonLoadOvm, &QPushButton::clicked, this, &TFMain::LoadOvmClick);
    connect(ButtonLoadIni, &QPushButton::clicked, this, &TFMain::LoadIniClick);
    connect(ButtonLoadXml, &QPushButton::clicked, this, &TFMain::LoadXmlClick);
    connect(ButtonSaveOvm, &QPushButton::clicked, this, &TFMain::SaveOvmClick);

    LabelDescription = new QLabel(
        QStringLiteral("Программа предназначенна для редактирования карт прошивок специального "
                       "формата *.ovm программы Orvalis."),
        this);
    LabelDescription->setWordWrap(true);
    LabelDescription->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Grid = new QTableWidget(1, kGridColumnCount, this);
    // The grid's font is a point smaller than the window's, as the documented column widths
    // were made for; columns grow where their texts need more (FitColumns).
    QFont gridFont = Grid->font();
    if (gridFont.pointSizeF() > 8) gridFont.setPointSizeF(gridFont.pointSizeF() - 1);
    Grid->setFont(gridFont);
    Grid->horizontalHeader()->setFont(gridFont);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setWordWrap(false);
    for (int c = 0; c < kGridColumnCount; ++c) {
        Grid->setHorizontalHeaderItem(c, new QTableWidgetItem(GridColumnHeader(c)));
        Grid->setColumnWidth(c, kColumnWidths[c]);
    }
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 8);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->setShowGrid(true);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    Grid->viewport()->installEventFilter(this);
    connect(Grid, &QTableWidget::itemChanged, this, [this] { FitColumns(); });

    GridMenu = new QMenu(this);
    ActionDelete = GridMenu->addAction(QStringLiteral("Удалить калибровку"));
    ActionAdd = GridMenu->addAction(QStringLiteral("Добавить калибровку"));
    connect(ActionDelete, &QAction::triggered, this, &TFMain::DeleteCalibration);
    connect(ActionAdd, &QAction::triggered, this, &TFMain::AddCalibration);

    LabelAuthor = new QLabel(QStringLiteral("Автор: <b>Orvalis</b>"), this);
    LabelAuthor->setTextFormat(Qt::RichText);
    const QUrl readme = ProjectReadmeUrl();
    LabelLink = new QLabel(this);
    LabelLink->setTextFormat(Qt::RichText);
    LabelLink->setText(QStringLiteral("Совместно с <a href=\"%1\" style=\"color:#0000FF\">%2</a>")
                           .arg(readme.toString(QUrl::FullyEncoded), readme.fileName()));
    LabelLink->setToolTip(readme.toLocalFile());
    LabelLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    LabelLink->setOpenExternalLinks(false);
    connect(LabelLink, &QLabel::linkActivated, this,
            [this](const QString& link) { Ui.OpenUrl(QUrl(link)); });

    auto* top = new QHBoxLayout;
    top->addWidget(ButtonLoadOvm);
    top->addWidget(ButtonLoadIni);
    top->addWidget(ButtonLoadXml);
    top->addWidget(ButtonSaveOvm);
    top->addSpacing(16);
    top->addWidget(LabelDescription, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(LabelAuthor);
    bottom->addSpacing(12);
    bottom->addWidget(LabelLink);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFMain::RefreshCaption() {
    QString caption = QStringLiteral("Orvalis MapEditor v3.0") + QStringLiteral(" public edition");
    if (!CurrentMapName.isEmpty()) caption += QStringLiteral(" [") + CurrentMapName + u']';
    setWindowTitle(caption);
}

void TFMain::ClearGrid() {
    Grid->setRowCount(1);
    for (int c = 0; c < Grid->columnCount(); ++c)
        if (QTableWidgetItem* item = Grid->item(0, c)) item->setText(QString());
    FitColumns();
}

void TFMain::FillGrid(const TCalibrationList& list) {
    const QSignalBlocker quiet(Grid); // one fit at the end, not one per cell
    for (const TCalibration& item : list.Items) {
        Grid->setRowCount(Grid->rowCount() + 1);
        item.GridSave(GridView, GridView.RowCount() - 2);
    }
    FitColumns();
}

void TFMain::FitColumns() {
    if (!Grid) return;
    // Room for the cell's margins and focus frame, and for the header's section padding.
    constexpr int kCellPadding = 8;
    constexpr int kHeaderPadding = 10;
    const QFontMetrics cells(Grid->font());
    const QFontMetrics headers(Grid->horizontalHeader()->font());
    std::vector<int> documented(kColumnWidths, kColumnWidths + kGridColumnCount);
    std::vector<int> needed(kGridColumnCount, 0);
    for (int c = 0; c < kGridColumnCount; ++c) {
        needed[c] = headers.horizontalAdvance(GridColumnHeader(c)) + kHeaderPadding;
        if (c == 0) continue; // names may end in "…"
        for (int r = 0; r < Grid->rowCount(); ++r)
            if (const QTableWidgetItem* item = Grid->item(r, c))
                needed[c] =
                    std::max(needed[c], cells.horizontalAdvance(item->text()) + kCellPadding);
    }
    const std::vector<int> widths =
        FitColumnWidths(documented, needed, Grid->viewport()->width(), needed[0]);
    const QSignalBlocker quiet(Grid);
    for (int c = 0; c < kGridColumnCount; ++c)
        Grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    for (int r = 0; r < Grid->rowCount(); ++r)
        if (QTableWidgetItem* item = Grid->item(r, 0)) {
            const bool cut = cells.horizontalAdvance(item->text()) + kCellPadding > widths[0];
            item->setToolTip(cut ? item->text() : QString());
        }
}

TCalibrationList TFMain::GridList() const {
    return GridToList(GridView);
}

void TFMain::Message(const QString& text) {
    Ui.ShowMessage(this, text);
}

void TFMain::LoadOvmClick() {
    const QString path = Ui.AskOpenFile(this, OvmOpenOptions(AppSettings));
    if (path.isEmpty()) return;
    AppSettings.Pathes.OpenCalibr = FileFolder(path);
    CurrentMapName = FileTitle(path);
    RefreshCaption();
    LoadMapFile(path);
}

void TFMain::LoadMapFile(const QString& path) {
    TCalibrationList list;
    QString reason;
    if (!LoadMap(path, list, &reason)) {
        Message(QStringLiteral("Не удалось загрузить карту ") + path + QStringLiteral(" (") +
                reason + u')');
        return;
    }
    ClearGrid();
    FillGrid(list);
}

void TFMain::LoadIniClick() {
    const QString path = Ui.AskOpenFile(this, IniOpenOptions(AppSettings));
    if (path.isEmpty()) return;
    AppSettings.Pathes.OpenIni = FileFolder(path);
    CurrentMapName = FileTitle(path);
    RefreshCaption();
    ImportIniFile(path);
}

void TFMain::ImportIniFile(const QString& path) {
    TIniFile ini;
    QString reason;
    if (!LoadIniInput(path, ini, &reason)) {
        Message(QStringLiteral("Не удалось загрузить карту INI ") + path + QStringLiteral(" (") +
                reason + u')');
        return;
    }
    const TCalibrationList list = IniLoadList(ini);
    ClearGrid();
    FillGrid(list);
}

void TFMain::LoadXmlClick() {
    const QString path = Ui.AskOpenFile(this, XmlOpenOptions(AppSettings));
    if (path.isEmpty()) return;
    AppSettings.Pathes.OpenXml = FileFolder(path);
    CurrentMapName = FileTitle(path);
    RefreshCaption();
    ImportXmlFile(path);
}

void TFMain::ImportXmlFile(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    QDomDocument document;
    QString reason;
    if (!XmlReadDocument(path, document, &reason)) {
        Message(QStringLiteral("Не удалось загрузить карту XML ") + path + QStringLiteral(" (") +
                reason + u')');
        return;
    }
    const TXmlImportResult result =
        XmlLoadList(document, [this](const QString& text) { Message(text); });
    if (result.Aborted) {
        // The grid keeps what it held: a half-read map is worse than none.
        Message(QStringLiteral("Не удалось загрузить карту XML ") + path + QStringLiteral(" (") +
                result.AbortReason + u')');
        return;
    }
    ClearGrid();
    FillGrid(result.List);
}

void TFMain::SaveOvmClick() {
    const TCalibrationList list = GridList();
    if (list.Items.empty()) return;
    int32_t id = 0;
    if (FindDuplicateId(list, id)) {
        Message(DuplicateIdMessage(id));
        return;
    }
    const QString path = Ui.AskSaveFile(this, OvmSaveOptions(AppSettings, CurrentMapName));
    if (path.isEmpty()) return;
    AppSettings.Pathes.SaveCalibr = FileFolder(path);
    CurrentMapName = FileTitle(path);
    RefreshCaption();
    QString reason;
    if (!SaveMap(list, path, &reason))
        Message(QStringLiteral("Не удалось сохранить карту ") + path + QStringLiteral(" (") +
                reason + u')');
}

void TFMain::AddCalibration() {
    Grid->setRowCount(Grid->rowCount() + 1);
}

void TFMain::DeleteCalibration() {
    const int row = Grid->currentRow();
    // The entry row at the bottom stays.
    if (row >= 0 && row < Grid->rowCount() - 1) GridDeleteRow(row, Grid);
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid->viewport() && event->type() == QEvent::Resize) FitColumns();
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = Grid->indexAt(mouse->position().toPoint());
        if (index.isValid()) Grid->setCurrentCell(index.row(), index.column());
        if (mouse->button() == Qt::RightButton) GridMenu->popup(mouse->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

void TFMain::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        // A focused button takes Enter itself, as on a dialog.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
            focused->click();
        else
            ButtonLoadOvm->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFMain::closeEvent(QCloseEvent* event) {
    QString reason;
    if (!SaveAppSettings(AppSettings, AppSettingsPath(), &reason))
        qWarning("orvamap: config_me.ini not written (%s)", qPrintable(reason));
    event->accept();
}
