#include "UFormMain.h"

#include "UChartDock.h"
#include "UFormRT.h"
#include "UGridWidget.h"
#include "ULayoutRules.h"
#include "UPanelStrip.h"
#include "UStudyPanelWidget.h"
#include "UTunerWindows.h"
#include "UWindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int kStatusWidth = 164; // the group "Статус", right of "Отображение"
constexpr int kRightWidth = 200; // the group "Условия обучения", above "Статус"
constexpr int kDesignedClientHeight = 582; // below the menu bar
constexpr int kBottomHeight = 112; // the row of "Текущая точка", "Отображение", "Статус"
constexpr int kDemoBannerRoom = 24; // the demo banner and the gap below it
constexpr int kLargeButton = 60;
} // namespace

TFMain::TFMain(TMainFlowMaker Maker, IUserDialogs& Dialogs, bool Demo)
    : QMainWindow(nullptr), TUserDialogsRelay(Dialogs), MainFlow(Maker.Make(*this)), Demo(Demo) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(ProgramTitle());
    setMinimumSize(500, 400);
    QFont small = font();
    small.setPointSize(8); // the layout's measures were made for an 8-point font
    setFont(small);
    BuildMenus();
    BuildPage();
    BuildStatusBar();
    resize(784,
           kDesignedClientHeight + AddedHeight()); // the designed client area, below the menu bar
}

TFMain::~TFMain() {
    // Hiding the window during its destruction makes the panel and the menu items signal; the
    // flow they would write to is gone by then.
    if (ChartDock) QObject::disconnect(ChartDock, nullptr, this, nullptr);
    for (QAction* a : {ActChart, ActTrustMarks})
        if (a) QObject::disconnect(a, nullptr, this, nullptr);
    // The smaller windows (which use the flow) go first, then the flow: its controller may still
    // report while its worker ends, and what it reports to lives in this window.
    RelearnProgress.reset();
    Windows.reset();
    MainFlow.reset();
}

void TFMain::BuildMenus() {
    BuildFileMenu();
    BuildEditMenu();
    BuildViewMenu();
    BuildBarActions();
}

void TFMain::BuildFileMenu() {
    TMainFlow& flow = *MainFlow;
    MenuFile = menuBar()->addMenu(QStringLiteral("Файл"));
    MenuFile->addAction(QStringLiteral("Новая сессия"), this, [&flow] { flow.NewSession(); });
    MenuFile->addAction(QStringLiteral("Открыть сессию"), this, [&flow] { flow.OpenSession(); });
    MenuFile->addAction(QStringLiteral("Очистить обучение"), this,
                        [&flow] { flow.Edit().ClearAllLearning(); });
    MenuFile->addSeparator();
    ActImport = MenuFile->addAction(QStringLiteral("Импорт прошивки"));
    ActExport = MenuFile->addAction(QStringLiteral("Экспорт в CTP"));
    MenuFile->addSeparator();
    MenuFile->addAction(QStringLiteral("Обучение по логу..."), this,
                        [&flow] { flow.MenuRelearnFromLog(); });
    MenuFile->addAction(QStringLiteral("Экспорт таблиц в CSV..."), this,
                        [&flow] { flow.MenuExportCsv(); });
    MenuFile->addAction(QStringLiteral("Сохранить таблицу как PNG..."), this,
                        [&flow] { flow.MenuSaveGridPicture(); });
    MenuFile->addSeparator();
    ActStartLog = MenuFile->addAction(QStringLiteral("Начать общий лог"), this,
                                      [&flow] { flow.StartGeneralLogMenu(); });
    ActStopLog = MenuFile->addAction(QStringLiteral("Остановить общий лог"), this,
                                     [&flow] { flow.StopGeneralLogMenu(); });
    MenuFile->addSeparator();
    MenuFile->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    // Opening the menu brings the general-log items up to date.
    connect(MenuFile, &QMenu::aboutToShow, this, [this] {
        const TGeneralLogMenu m = MainFlow->GeneralLogMenu();
        ActStartLog->setText(m.StartCaption);
        ActStopLog->setEnabled(m.StopEnabled);
    });
}

void TFMain::BuildEditMenu() {
    TMainFlow& flow = *MainFlow;
    MenuEdit = menuBar()->addMenu(QStringLiteral("Правка"));
    ActUndo =
        MenuEdit->addAction(QStringLiteral("Отменить"), this, [&flow] { flow.Edit().Undo(); });
    ActUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActRedo =
        MenuEdit->addAction(QStringLiteral("Повторить"), this, [&flow] { flow.Edit().Redo(); });
    ActRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    ShowEditMenu(flow.Edit().EditMenu());
}

void TFMain::BuildViewMenu() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("Вид"));
    int previous = 0;
    auto addView = [this, view](const TGridViewInfo& info) {
        QAction* a = view->addAction(info.MenuCaption);
        const auto key = static_cast<Qt::Key>(Qt::Key_F1 + (info.FunctionKey - 1));
        a->setShortcut(info.Shift ? QKeySequence(Qt::SHIFT | key) : QKeySequence(key));
        const int code = info.Code;
        connect(a, &QAction::triggered, this, [this, code] { MainFlow->SetGridView(code); });
    };
    for (const TGridViewInfo& info : GridViews()) {
        if (GridViewOf(info.Code) == TGridView::PcnLog ||
            GridViewOf(info.Code) == TGridView::BcnLog)
            view->addSeparator();
        addView(info);
        if (const TGridViewInfo* prepared = PreparedViewAfter(info.Code)) addView(*prepared);
        previous = info.Code;
    }
    Q_UNUSED(previous);
    view->addSeparator();
    ActTrustMarks = view->addAction(QStringLiteral("Отметки ненадёжных точек"));
    ActTrustMarks->setCheckable(true);
    connect(ActTrustMarks, &QAction::toggled, this, [this](bool on) {
        MainFlow->SetTrustMarks(on);
        GridWidget->update();
    });
    ActChart = view->addAction(QStringLiteral("Живой график"));
    ActChart->setCheckable(true);
    ActChart->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(ActChart, &QAction::toggled, this, [this](bool on) {
        MainFlow->SetLiveChart(on);
        if (ChartDock && ChartDock->isVisible() != on) ChartDock->setVisible(on);
        if (on) PlaceChart();
    });
}

void TFMain::BuildBarActions() {
    ActStop = menuBar()->addAction(QStringLiteral("Стоп"));
    ActStop->setShortcut(QKeySequence(Qt::Key_F3));
    ActStop->setToolTip(QStringLiteral("Завершить сеанс диагностики"));
    ActStop->setVisible(false);
    connect(ActStop, &QAction::triggered, this, [this] {
        if (ActStop->isVisible()) MainFlow->StopDiagnostics();
    });
    ActStart = menuBar()->addAction(QStringLiteral("Старт"));
    ActStart->setShortcut(QKeySequence(Qt::Key_F2));
    ActStart->setToolTip(QStringLiteral("Начать сеанс диагностики "));
    connect(ActStart, &QAction::triggered, this, [this] {
        if (ActStart->isVisible()) MainFlow->StartDiagnostics();
    });
    ActOptions = menuBar()->addAction(QStringLiteral("Опции"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("Справка"));
    QAction* helpItem = help->addAction(QStringLiteral("Помощь"));
    helpItem->setShortcut(QKeySequence(Qt::Key_F1));
    helpItem->setEnabled(false);
    ActAbout = help->addAction(QStringLiteral("О программе"));
    ActAbout->setShortcut(QKeySequence(Qt::Key_F4));
    menuBar()->addAction(QStringLiteral("Выход"), this, &QWidget::close);
}

void TFMain::BuildPage() {
    Pages = new QTabWidget(this);
    Page = new QWidget;
    Pages->addTab(Page, QStringLiteral("Наполнение"));
    setCentralWidget(Pages);

    if (Demo) {
        DemoBanner = new QLabel(QStringLiteral("ДЕМОНСТРАЦИЯ: ЭБУ симулирован, данные не "
                                               "настоящие. Ваши настройки, сессии и логи не "
                                               "затрагиваются."),
                                Page);
        DemoBanner->setStyleSheet(QStringLiteral(
            "background: #FFE08A; color: #5A3E00; font-weight: bold; padding: 2px;"));
    }
    Title = new QLabel(QStringLiteral("Попадания в режимные точки"), Page);
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);

    BuildGrid();
    BuildStudyGroup();
    BuildCurrentPoint();
    BuildViewButtons();
    BuildStatusGroup();
    Page->installEventFilter(this);
    BuildChart();
}

void TFMain::BuildGrid() {
    GridWidget = new TGridWidget(MainFlow->GridModel(), MainFlow->Selection(), Page);
    GridWidget->HintOf = [this](int c, int r) { return MainFlow->CellHint(c, r); };
    GridWidget->MarkedOf = [this](int c, int r) { return MainFlow->CellMarked(c, r); };
    GridWidget->LockedOf = [this](int c, int r) { return MainFlow->Edit().CellLocked(c, r); };
    connect(GridWidget, &TGridWidget::CellSelected, this, [this](int c, int r) {
        MainFlow->CellSelected(PointIndexOfGridCell(c), PointIndexOfGridCell(r));
    });
    connect(GridWidget, &TGridWidget::BlockSelected, this, [this](int c1, int r1, int c2, int r2) {
        MainFlow->Edit().BlockSelected(PointIndexOfGridCell(c1), PointIndexOfGridCell(r1),
                                       PointIndexOfGridCell(c2), PointIndexOfGridCell(r2));
    });
    Popup = new QMenu(this);
    ActViewRt = Popup->addAction(QStringLiteral("Просмотр РТ"));
    Popup->addAction(QStringLiteral("Очистить обучение в этой РТ"), this,
                     [this] { MainFlow->Edit().ClearPointLearning(); });
    ActClearSelected =
        Popup->addAction(QStringLiteral("Очистить обучение в выбранных РТ"), this,
                         [this] { MainFlow->Edit().ClearSelectedLearning(PopupCells); });
    Popup->addSeparator();
    ActLock = Popup->addAction(QStringLiteral("Заблокировать точку"), this,
                               [this] { MainFlow->Edit().SetLocked(PopupCells); });
    connect(GridWidget, &TGridWidget::PopupRequested, this, [this](const QPoint& at) {
        PopupCells = MainFlow->Edit().CellMenu();
        ActLock->setText(PopupCells.LockCaption);
        ActClearSelected->setEnabled(PopupCells.Block);
        Popup->popup(at);
    });
}

void TFMain::BuildStudyGroup() {
    StudyGroup = new QGroupBox(QStringLiteral("Условия обучения"), Page);
    auto* studyLayout = new QVBoxLayout(StudyGroup);
    studyLayout->setContentsMargins(2, 2, 2, 2);
    StudyWidget = new TStudyPanelWidget(MainFlow->StudyPanel(), StudyGroup);
    studyLayout->addWidget(StudyWidget, 1);
    connect(StudyWidget, &TStudyPanelWidget::ConditionToggled, this,
            [this](int row, bool on) { MainFlow->SetCondition(row, on); });
    SettingsLink = new QLabel(
        QStringLiteral("<a href=\"#\" style=\"color:#000080\">Настройки...</a>"), StudyGroup);
    SettingsLink->setToolTip(QStringLiteral("Открыть настройки условий обучения"));
    SettingsLink->setCursor(Qt::PointingHandCursor);
    SettingsLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
    studyLayout->addWidget(SettingsLink, 0, Qt::AlignRight);
}

void TFMain::BuildCurrentPoint() {
    CurrentPointBox = new QGroupBox(QStringLiteral("Текущая точка"), Page);
    auto* grid = new QGridLayout(CurrentPointBox);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(new QLabel(QStringLiteral("Генерируемое")), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Из прошивки")), 0, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Коррекция")), 0, 3, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("БЦН:")), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("ПЦН:")), 2, 0);
    const TCurrentPointTexts initial;
    const std::array<QString, 5> texts = {initial.BcnLog, initial.BcnProg, initial.PcnLog,
                                          initial.PcnProg, initial.Koef};
    const std::array<QString, 5> hints = {
        QStringLiteral("Генерируемое базовое цикловое наполнение"),
        QStringLiteral("Базовое цикловое наполнение из прошивки"),
        QStringLiteral("Генерируемая поправка циклового наполнения"),
        QStringLiteral("Поправка циклового наполнения из прошивки"),
        QStringLiteral("Коэфициент коррекции обучения")};
    for (size_t i = 0; i < PointValues.size(); ++i) {
        auto* l = new QLabel(texts[i]);
        QFont f = l->font();
        f.setBold(true);
        if (i == 4) f.setPointSize(f.pointSize() + 5);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setToolTip(hints[i]);
        PointValues[i] = l;
    }
    grid->addWidget(PointValues[0], 1, 1);
    grid->addWidget(PointValues[1], 1, 2);
    grid->addWidget(PointValues[2], 2, 1);
    grid->addWidget(PointValues[3], 2, 2);
    grid->addWidget(PointValues[4], 1, 3, 2, 1);
}

void TFMain::BuildViewButtons() {
    ViewGroup = new QGroupBox(QStringLiteral("Отображение"), Page);
    for (const TViewButtonInfo& info : ViewButtons()) {
        auto* b = new QPushButton(info.Caption, ViewGroup);
        b->setToolTip(info.Hint);
        b->setFocusPolicy(Qt::TabFocus);
        const TViewButton which = info.Button;
        connect(b, &QPushButton::clicked, this,
                [this, which] { MainFlow->ViewButtonClicked(which); });
        ViewButtonWidgets[static_cast<size_t>(info.Button)] = b;
    }
}

void TFMain::BuildStatusGroup() {
    StatusGroup = new QGroupBox(QStringLiteral("Статус"), Page);
    auto* statusLayout = new QVBoxLayout(StatusGroup);
    StatusLine = new QLabel(QStringLiteral("НЕТ СТАТУСА"), StatusGroup);
    QFont statusFont = StatusLine->font();
    statusFont.setBold(true);
    statusFont.setPointSize(12);
    StatusLine->setFont(statusFont);
    StatusLine->setAlignment(Qt::AlignCenter);
    StatusLine->setWordWrap(true);
    ShowStatusLine(TStatusLine());
    statusLayout->addWidget(StatusLine);
}

void TFMain::BuildChart() {
    ChartDock = new TChartDock(MainFlow->LiveTrace(), this);
    addDockWidget(Qt::BottomDockWidgetArea, ChartDock);
    ChartDock->hide();
    // Closing the panel by its own button is remembered like the menu item.
    connect(ChartDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!ChartDock->isHidden() || !visible) ActChart->setChecked(!ChartDock->isHidden());
    });
}

void TFMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    const std::array<int, kStatusPanelCount> widths = {50, 90, 60, 140, 70, 140, 190, 200};
    const std::array<QString, kStatusPanelCount> texts = {QStringLiteral("Статус"),
                                                          QStringLiteral("Отключенно"),
                                                          QStringLiteral("Сессия:"),
                                                          QStringLiteral("[НЕТ]"),
                                                          QStringLiteral("Прошивка:"),
                                                          QStringLiteral("[НЕТ]"),
                                                          QString(),
                                                          QString()};
    auto* strip = new TPanelStrip;
    Strip = strip;
    for (size_t i = 0; i < Panels.size(); ++i) {
        auto* l = new QLabel(texts[i]);
        const bool caption = i == static_cast<size_t>(TStatusPanel::SessionCaption) ||
                             i == static_cast<size_t>(TStatusPanel::FirmwareCaption);
        l->setAlignment((caption ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->installEventFilter(this);
        strip->AddPanel(l, widths[i]);
        Panels[i] = l;
    }
    strip->SetPanelShown(Panels[static_cast<size_t>(TStatusPanel::Wideband)], false);
    strip->installEventFilter(this);
    bar->addWidget(strip, 1);
    bar->installEventFilter(this);
}

void TFMain::Startup() {
    // The stored size is the client area below the menu bar, the size the page was designed
    // for; the window adds the bar.
    QRect stored = MainFlow->StoredPlacement().Bounds;
    stored.setHeight(stored.height() + AddedHeight());
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens.move(screens.indexOf(primary->availableGeometry()), 0);
    setGeometry(PlaceWindow(stored, screens, minimumSize()));
    Placed = true;
    if (MainFlow->StoredPlacement().Maximized) setWindowState(windowState() | Qt::WindowMaximized);
    StudyWidget->SetChecks(MainFlow->LearningSwitches());
    ActChart->setChecked(MainFlow->LiveChartShown());
    ActTrustMarks->setChecked(MainFlow->TrustMarksShown());
    MainFlow->Startup();
    LayoutPage();
    Windows = std::make_unique<TTunerWindows>(*MainFlow, Dialogs, this);
    ConnectWindows();
}

void TFMain::ConnectWindows() {
    TTunerWindows& w = *Windows;
    connect(ActImport, &QAction::triggered, this, [this] { MainFlow->MenuImportFirmware(); });
    connect(ActExport, &QAction::triggered, this, [&w] { w.ShowExport(); });
    connect(ActOptions, &QAction::triggered, this, [&w] { w.ShowOptions(); });
    connect(ActAbout, &QAction::triggered, this, [&w] { w.ShowAbout(); });
    connect(ActViewRt, &QAction::triggered, this, [this] { ShowSelectedRt(); });
    connect(GridWidget, &TGridWidget::DoubleClicked, this, [this] { ShowSelectedRt(); });
    connect(SettingsLink, &QLabel::linkActivated, this, [&w] { w.ShowStudySettings(); });
}

int TFMain::AddedHeight() const {
    return menuBar()->sizeHint().height() + (Demo ? kDemoBannerRoom : 0);
}

void TFMain::ShowSelectedRt() {
    Windows->ShowPointOfGridCell(GridWidget->SelectedCol(), GridWidget->SelectedRow());
}

void TFMain::ShowCaption(const QString& Caption) {
    setWindowTitle(Demo ? Caption + QStringLiteral(" — ДЕМО, ЭБУ симулирован") : Caption);
}

void TFMain::ShowStatusPanel(TStatusPanel Panel, const QString& Text) {
    // A name keeps its start and its extension; an error its beginning.
    const bool name = Panel == TStatusPanel::Session || Panel == TStatusPanel::Firmware;
    QLabel& label = *Panels[static_cast<size_t>(Panel)];
    SetElidedText(label, Text, name ? Qt::ElideMiddle : Qt::ElideRight);
    if (Panel == TStatusPanel::Wideband) Strip->SetPanelShown(&label, !Text.isEmpty());
}

void TFMain::ShowGridView() {
    const TGridModel& grid = MainFlow->GridModel();
    Title->setText(grid.Title);
    for (size_t i = 0; i < ViewButtonWidgets.size(); ++i) {
        QFont f = ViewButtonWidgets[i]->font();
        f.setBold(grid.BoldButtons.test(i));
        ViewButtonWidgets[i]->setFont(f);
    }
}

void TFMain::RepaintGrid() {
    GridWidget->update();
}

void TFMain::SelectGridCell(int Col, int Row) {
    // The selection is the flow's; the grid only draws it again.
    Q_UNUSED(Col);
    Q_UNUSED(Row);
    GridWidget->update();
}

void TFMain::ShowCurrentPoint(const TCurrentPointTexts& t) {
    CurrentPointBox->setTitle(t.Caption);
    const std::array<QString, 5> texts = {t.BcnLog, t.BcnProg, t.PcnLog, t.PcnProg, t.Koef};
    for (size_t i = 0; i < texts.size(); ++i)
        PointValues[i]->setText(texts[i]);
}

void TFMain::ShowStudyPanel(const TStudyPanel& Panel) {
    StudyWidget->ShowPanel(Panel);
}

void TFMain::ShowStatusLine(const TStatusLine& Line) {
    if (StatusLine->text() != Line.Text) StatusLine->setText(Line.Text);
    QPalette p = StatusLine->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(Line.Color));
    StatusLine->setPalette(p);
}

void TFMain::ShowDiagnosticRunning(bool Running) {
    ActStart->setVisible(!Running);
    ActStop->setVisible(Running);
    PagesVisible = !Running;
    GridWidget->DiagnosticRunning = Running;
    if (Windows) Windows->SetDiagnosticRunning(Running);
}

void TFMain::CloseMenus() {
    Popup->close();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

void TFMain::ShowEditMenu(const TEditMenu& Menu) {
    ActUndo->setText(Menu.UndoCaption);
    ActUndo->setEnabled(Menu.UndoEnabled);
    ActRedo->setText(Menu.RedoCaption);
    ActRedo->setEnabled(Menu.RedoEnabled);
}

void TFMain::PointSampleKept(int RtNum) {
    if (Windows) Windows->PointView()->PointSampleKept(RtNum);
}

void TFMain::StatusLogAdded(const QString& Line) {
    StatusLogLines << Line;
}

void TFMain::ShowMapChooser() {
    if (Windows) Windows->ShowMapChooser();
}

void TFMain::ShowRelearnProgress(const TRelearnProgress& Progress) {
    if (!Progress.Running) {
        RelearnProgress.reset();
        return;
    }
    if (!RelearnProgress) {
        RelearnProgress = std::make_unique<QProgressDialog>(
            Progress.Caption, QStringLiteral("Отмена"), 0, 1000, this);
        RelearnProgress->setWindowModality(Qt::WindowModal);
        RelearnProgress->setMinimumDuration(300);
        RelearnProgress->setAutoReset(false);
        RelearnProgress->setAutoClose(false);
        connect(RelearnProgress.get(), &QProgressDialog::canceled, this,
                [this] { MainFlow->CancelRelearn(); });
    }
    RelearnProgress->setLabelText(Progress.Caption);
    RelearnProgress->setValue(Progress.Permille);
}

QByteArray TFMain::GridPicture() {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !GridWidget->grab().save(&buffer, "PNG")) return {};
    return png;
}

void TFMain::closeEvent(QCloseEvent* Event) {
    if (MainFlow->ImportBusy()) {
        Event->ignore(); // an import waits for the unpacker
        return;
    }
    if (!ShutDone) {
        QRect client = geometry();
        client.setHeight(client.height() - AddedHeight());
        MainFlow->StorePlacement({client, isMaximized()});
        // The window goes at once; the last save completes before the process ends.
        hide();
        MainFlow->Shutdown();
        ShutDone = true;
    }
    Event->accept();
}

void TFMain::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    LayoutPage();
    PlaceChart();
}

void TFMain::PlaceChart() {
    // Sizes mean nothing before the window is placed and shown; its resizes come then.
    if (!ChartDock || ChartDock->isHidden() || !GridWidget || !Placed || !isVisible()) return;
    if (ChartDock->isFloating() && !ChartFloatedByLayout) return; // the user's own choice
    const int docked = ChartDock->isFloating() ? 0 : ChartDock->height();
    // The grid's height in the designed client area: what it has now, less what the window is
    // taller than designed.
    const int designed =
        GridWidget->height() + docked - (height() - AddedHeight() - kDesignedClientHeight);
    const int room = ChartDockRoom(GridWidget->height() + docked,
                                   ChartDock->minimumSizeHint().height(), designed);
    if (room == 0) {
        // Docked, the chart would squeeze the grid past reading: it floats below the window.
        if (!ChartDock->isFloating()) {
            ChartFloatedByLayout = true;
            ChartDock->setMaximumHeight(QWIDGETSIZE_MAX);
            ChartDock->setFloating(true);
            ChartDock->setGeometry(geometry().left(), geometry().bottom() - 200, width(), 200);
        }
        return;
    }
    ChartDock->setMaximumHeight(room);
    if (ChartDock->isFloating()) {
        ChartDock->setFloating(false);
        ChartFloatedByLayout = false;
    }
}

bool TFMain::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Page && Event->type() == QEvent::Resize) {
        LayoutPage();
        PlaceChart();
    }
    if (Event->type() == QEvent::MouseButtonDblClick &&
        (Watched == statusBar() || (Panels[0] && Watched == Panels[0]->parentWidget()) ||
         std::find(Panels.begin(), Panels.end(), Watched) != Panels.end())) {
        if (Windows) Windows->ShowDiagStatus();
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TFMain::LayoutPage() {
    if (!Page || !GridWidget) return;
    const int pw = Page->width();
    const int ph = Page->height();
    int top = 4;
    if (DemoBanner) {
        DemoBanner->setGeometry(4, top, pw - 8, kDemoBannerRoom - 4);
        top += kDemoBannerRoom;
    }
    const int bottomTop = ph - kBottomHeight - 4;
    Title->setGeometry(8, top, pw - kRightWidth - 20, 18);
    GridWidget->setGeometry(8, top + 20, pw - kRightWidth - 20, bottomTop - top - 24);
    StudyGroup->setGeometry(pw - kRightWidth - 4, top, kRightWidth, bottomTop - top - 4);
    StatusGroup->setGeometry(pw - kStatusWidth - 4, bottomTop, kStatusWidth, kBottomHeight);
    CurrentPointBox->setGeometry(8, bottomTop, 320, kBottomHeight);

    // Before the window has its size the bottom row keeps its design state.
    if (!Placed) return;
    // The rules compare the outer width, as the window's design did.
    const TBottomLayout l =
        BottomLayout(OuterWindowWidth(width(), frameGeometry().width()), pw, kLargeButton, Bottom);
    Bottom = l;
    if (!l.CurrentPointKept) CurrentPointBox->setVisible(l.CurrentPointVisible);
    ViewGroup->setGeometry(l.ViewGroupLeft, bottomTop, l.ViewGroupWidth, kBottomHeight);
    const int buttonTop = 22;
    const int large = kBottomHeight - buttonTop - 8;
    const int small = (large - 4) / 3;
    auto place = [&](TViewButton b, int left, int y, int h) {
        ViewButtonWidgets[static_cast<size_t>(b)]->setGeometry(left, y, kLargeButton, h);
    };
    place(TViewButton::Rt, l.ButtonLeft[0], buttonTop, large);
    place(TViewButton::Koef, l.ButtonLeft[1], buttonTop, large);
    place(TViewButton::Pcn, l.ButtonLeft[2], buttonTop, large);
    place(TViewButton::Bcn, l.ButtonLeft[4], buttonTop, large);
    const std::array<TViewButton, 3> pcn = {TViewButton::PcnLog, TViewButton::PcnProg,
                                            TViewButton::PcnDiff};
    const std::array<TViewButton, 3> bcn = {TViewButton::BcnLog, TViewButton::BcnProg,
                                            TViewButton::BcnDiff};
    for (int i = 0; i < 3; ++i) {
        place(pcn[static_cast<size_t>(i)], l.ButtonLeft[3], buttonTop + i * (small + 2), small);
        place(bcn[static_cast<size_t>(i)], l.ButtonLeft[5], buttonTop + i * (small + 2), small);
    }
    for (TViewButton b : pcn)
        ViewButtonWidgets[static_cast<size_t>(b)]->setVisible(l.Wide);
    for (TViewButton b : bcn)
        ViewButtonWidgets[static_cast<size_t>(b)]->setVisible(l.Wide);
}
