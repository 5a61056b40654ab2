#include "UFromMain.h"

#include "ReadmePath.h"
#include "UGridHelpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const int kColumnWidths[kGridColumnCount] = {250, 30, 60, 60, 60, 40, 40, 40, 40, 40, 64};
// Room for the cell's margins and focus frame, and for the header's section padding.
constexpr int kCellPadding = 8;
constexpr int kHeaderPadding = 10;

QPushButton* MakeButton(const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    return button;
}
} // namespace

// The map's grid as the view shows it: a name cut short by its column has the whole name as
// its hint.
class TNameHints : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QFont Font;
    int NameWidth = 0;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::ToolTipRole || index.column() != 0)
            return QIdentityProxyModel::data(index, role);
        const QString name = QIdentityProxyModel::data(index, Qt::DisplayRole).toString();
        const bool cut = QFontMetrics(Font).horizontalAdvance(name) + kCellPadding > NameWidth;
        return cut ? QVariant(name) : QVariant();
    }
};

QUrl ProjectReadmeUrl() {
    return QUrl::fromLocalFile(ProgramReadmePath());
}

TFMain::TFMain(IUserDialogs& Dialogs, const QString& SettingsPath, QWidget* parent)
    : QWidget(parent), TUserDialogsRelay(Dialogs), MapFlow(*this, SettingsPath) {
    CreateControls();
}

TFMain::~TFMain() = default;

void TFMain::CreateControls() {
    resize(794, 442);
    setMinimumSize(794, 262);
    CreateButtons();
    CreateGrid();
    GridMenu = new QMenu(this);
    ActionDelete = GridMenu->addAction(QStringLiteral("Удалить калибровку"));
    ActionAdd = GridMenu->addAction(QStringLiteral("Добавить калибровку"));
    connect(ActionDelete, &QAction::triggered, this, &TFMain::DeleteCalibration);
    connect(ActionAdd, &QAction::triggered, this, &TFMain::AddCalibration);

    CreateCredits();
    // The buttons and the description across the top, the grid, the credits at the bottom.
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

void TFMain::CreateButtons() {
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
    connect(ButtonLoadOvm, &QPushButton::clicked, this, [this] { MapFlow.LoadOvmClick(); });
    connect(ButtonLoadIni, &QPushButton::clicked, this, [this] { MapFlow.LoadIniClick(); });
    connect(ButtonLoadXml, &QPushButton::clicked, this, [this] { MapFlow.LoadXmlClick(); });
    connect(ButtonSaveOvm, &QPushButton::clicked, this, [this] { MapFlow.SaveOvmClick(); });

    LabelDescription = new QLabel(
        QStringLiteral("Программа предназначенна для редактирования карт прошивок специального "
                       "формата *.ovm программы Orvalis."),
        this);
    LabelDescription->setWordWrap(true);
    LabelDescription->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TFMain::CreateGrid() {
    Grid = new QTableView(this);
    Hints = new TNameHints(this);
    Hints->setSourceModel(&MapFlow.Grid());
    Grid->setModel(Hints);
    // The grid's font is a point smaller than the window's, as the documented column widths
    // were made for; columns grow where their texts need more (FitColumns).
    QFont gridFont = Grid->font();
    if (gridFont.pointSizeF() > 8) gridFont.setPointSizeF(gridFont.pointSizeF() - 1);
    Grid->setFont(gridFont);
    Hints->Font = gridFont;
    Grid->horizontalHeader()->setFont(gridFont);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setWordWrap(false);
    for (int c = 0; c < kGridColumnCount; ++c)
        Grid->setColumnWidth(c, kColumnWidths[c]);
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
    const TMapGrid* map = &MapFlow.Grid();
    connect(map, &QAbstractItemModel::dataChanged, this, [this] { FitColumns(); });
    connect(map, &QAbstractItemModel::modelReset, this, [this] { FitColumns(); });
    connect(map, &QAbstractItemModel::rowsInserted, this, [this] { FitColumns(); });
    connect(map, &QAbstractItemModel::rowsRemoved, this, [this] { FitColumns(); });
}

void TFMain::CreateCredits() {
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
            [this](const QString& link) { OpenLink(QUrl(link)); });
}

void TFMain::ShowCaption(const QString& Caption) {
    setWindowTitle(Caption);
}

void TFMain::FitColumns() {
    if (!Grid) return;
    const TMapGrid& map = MapFlow.Grid();
    const QFontMetrics cells(Grid->font());
    const QFontMetrics headers(Grid->horizontalHeader()->font());
    std::vector<int> documented(kColumnWidths, kColumnWidths + kGridColumnCount);
    std::vector<int> needed(kGridColumnCount, 0);
    for (int c = 0; c < kGridColumnCount; ++c) {
        needed[c] = headers.horizontalAdvance(GridColumnHeader(c)) + kHeaderPadding;
        for (int r = 0; r < map.rowCount(); ++r)
            needed[c] = std::max(needed[c], cells.horizontalAdvance(map.Text(r, c)) + kCellPadding);
    }
    const std::vector<int> widths = FitColumnWidths(documented, needed, Grid->viewport()->width());
    for (int c = 0; c < kGridColumnCount; ++c)
        Grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    Hints->NameWidth = widths[0];
}

void TFMain::AddCalibration() {
    MapFlow.AddCalibration();
}

void TFMain::DeleteCalibration() {
    const QModelIndex current = Grid->currentIndex();
    if (!current.isValid()) return;
    MapFlow.DeleteCalibration(current.row());
    // The row deleted stays the current one, now holding the row that was below it.
    Grid->setCurrentIndex(Hints->index(current.row(), current.column()));
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid->viewport() && event->type() == QEvent::Resize) FitColumns();
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = Grid->indexAt(mouse->position().toPoint());
        if (index.isValid()) Grid->setCurrentIndex(index);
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
    if (!MapFlow.Close(&reason))
        qWarning("orvamap: config_me.ini not written (%s)", qPrintable(reason));
    event->accept();
}
