/*
 * A settings window with seven tabbed pages puts the values of TSettingsModel into widgets and
 * takes them back. The constructor builds every page, and SpinFor and CheckFor pair each spin edit
 * and check box with its model field, so that loading and reading can run over those two lists.
 * Opening the window looks for serial ports, loads the model and draws it with ShowModel. Typed
 * ports, the switch bar, the column ticks and the folders reach the model at once, while the rest
 * waits for Apply, which runs TakeWidgets, StoreControls and ShowModel in that order. The Show
 * methods mostly block signals, so that drawing a value is not taken for an edit.
 */
#include "UFormSettings.h"

#include "USerialPorts.h"
#include "USpinEdit.h"
#include "UWindowHelpers.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The order of the tabs. PageWidgets is read both by position in this array and by the enum's
// numeric value, so the entry at index i must be the page whose value is i, and the list of
// builders in the constructor must follow the same order.
constexpr std::array<TSettingsPage, 7> kPages = {
    TSettingsPage::ComPort,  TSettingsPage::Study, TSettingsPage::Logs,    TSettingsPage::Sessions,
    TSettingsPage::Firmware, TSettingsPage::Debug, TSettingsPage::Wideband};

// A label; the long ones wrap.
QLabel* Caption(const QString& Text, const QString& Hint = QString()) {
    auto* label = new QLabel(Text);
    // A text of 41 characters wraps, one of 40 stays on one line. A caller that wants otherwise
    // changes it afterwards, as the COM port page does.
    label->setWordWrap(Text.size() > 40);
    if (!Hint.isEmpty()) label->setToolTip(Hint);
    return label;
}

// A new label for each call, because a widget can stand in only one place of one layout.
QLabel* Unit() {
    return new QLabel(QStringLiteral("(мсек)"));
}

// Gives back the widget under its own type, so it can be created, hinted and assigned in one
// expression.
template <class T> T* Hinted(T* Widget, const QString& Hint) {
    Widget->setToolTip(Hint);
    return Widget;
}

QPushButton* BrowseButton() {
    auto* b = new QPushButton(QStringLiteral("..."));
    // Buttons in a dialog are auto-default unless told otherwise; Enter could then open a file
    // dialog instead of pressing the OK button.
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    return b;
}

// For paths that change only through a browse button: the text can be selected and copied, but not
// typed.
QLineEdit* ReadOnlyText() {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

QWidget* PageOf(std::initializer_list<QWidget*> Groups) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* g : Groups)
        layout->addWidget(g);
    // The stretch takes the spare height, so the groups keep their natural size at the top. Pages
    // with a part that should grow build their own layout instead.
    layout->addStretch(1);
    return page;
}

// Replaces the whole list and the choice. Clearing and refilling move the current index several
// times, and the blocker keeps these steps from reaching connected slots. An Index of -1 leaves
// nothing chosen.
void SetTexts(QComboBox* Combo, const QStringList& Items, int Index) {
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(Items);
    Combo->setCurrentIndex(Index);
}

const QString kTimeOutHint = QStringLiteral("По истечении данного таймаута будет установлен флаг "
                                            "ошибки. Нет смысла устанавливать слишком маленькое "
                                            "значение.");
const QString kRadiusHint =
    QStringLiteral("Коэфициент для расчета диапазона каждой режимной точки.#Где 0% соответствует "
                   "только точному значению параметра#100% соответствует разности между "
                   "параметрами соседних точек поделенных на два");
const QString kSwitchHint =
    QStringLiteral("Если колличество переходов равно или больше данного значения за "
                   "контролируемый период, будет установлен флаг станционарности по ДК");
const QString kColumnsHint =
    QStringLiteral("Так как данная программа по дефолту добавляет в лог несколько новых значений "
                   "то лог файл может быть слишком объемным. Для уменьшения размеров можно "
                   "убрать ненужные вам параметры");
} // namespace

// MakeModel receives this window as the model's view while only the base classes are ready and no
// widget is built yet, so the maker must not cause any drawing. Within the constructor's body the
// name Recalc means the parameter, which has been moved from; the other methods see the member.
TFSettings::TFSettings(const TFlowMaker<TSettingsModel, ISettingsView>& MakeModel,
                       std::function<void(bool)> Recalc, IUserDialogs& Dialogs, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      TUserDialogsRelay(Dialogs), OwnedModel(MakeModel(*this)), SettingsModel(*OwnedModel),
      Recalc(std::move(Recalc)) {
    setObjectName(QStringLiteral("FSettings"));
    setWindowTitle(QStringLiteral("Настройки"));
    setFont(TunerWindowFont());

    Pages = new QTabWidget;
    // Without scroll buttons the tab bar asks for the width of all its visible tabs, and this
    // enters the minimum size used at the end of the constructor.
    Pages->setUsesScrollButtons(false);
    PageWidgets = {BuildComPortPage(),  BuildStudyPage(), BuildLogsPage(),    BuildSessionsPage(),
                   BuildFirmwarePage(), BuildDebugPage(), BuildWidebandPage()};
    // Tabs are added in order to an empty widget, so tab i shows kPages[i]; UpdatePageVisibility
    // relies on that.
    for (size_t i = 0; i < kPages.size(); ++i)
        Pages->addTab(PageWidgets[i], TSettingsModel::PageCaption(kPages[i]));

    OkButton = new QPushButton(QStringLiteral("Ок"));
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    ApplyButton = new QPushButton(QStringLiteral("Применить"));
    OkButton->setDefault(true);
    // The values are taken and stored before the dialog closes.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    // Cancel skips Apply, so nothing is taken from the widgets or stored here. What has already
    // gone into the model is replaced when the next opening calls LoadControls.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyButton, &QPushButton::clicked, this, &TFSettings::Apply);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(ApplyButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    // The pages' visibility is settled before measuring, so the tab bar is measured with the tabs
    // the user will see.
    UpdatePageVisibility();
    // The documented size, unless the texts need more in this font; the purge-tail row beyond the
    // documented ones adds its own height (the minimum size counts a wrapped label as one line,
    // so it would not show the squeeze).
    const QSize least = minimumSizeHint();
    // For example, a spin edit 24 pixels high gives an extra row of 30, and the window becomes at
    // least 431 + 30 = 461 pixels high.
    const int extraRow = AdsorberTail->sizeHint().height() + 6; // the row and the grid's spacing
    setFixedSize(std::max(424, least.width()), std::max(431 + extraRow, least.height()));
}

TFSettings::~TFSettings() = default;

QWidget* TFSettings::BuildComPortPage() {
    TSettingsModel& m = SettingsModel;
    auto* port = new QGroupBox(QStringLiteral("COM порт"));
    auto* g = new QGridLayout(port);
    Port = new QComboBox;
    Port->setEditable(true);
    // The combo box must not add typed text to its list by itself: the entries mirror the model's
    // PortItems, and a line of its own would put the indexes out of step.
    Port->setInsertPolicy(QComboBox::NoInsert);
    Port->setMinimumContentsLength(16); // "COM 1 — /dev/ttyS0" whole
    Port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PortNote = new QLabel;
    PortNote->setWordWrap(true);
    PortNote->setStyleSheet(QStringLiteral("color: #A00000;"));
    // Hidden until ShowPorts has a problem to report.
    PortNote->hide();
    const QString speedHint = QStringLiteral("Данная скорость будет установленна в момент "
                                             "подключения и открытия диагностической сессии.");
    const QString diagHint = QStringLiteral("Используемая скорость при диагностике.#Январь 5.1 "
                                            "поддерживает скорость до 57600#Январь 7.2 "
                                            "поддерживает скорость до 38400");
    // Both speed lists stay empty here; ShowModel fills them from the model each time the window
    // opens.
    Speed = Hinted(new QComboBox, speedHint);
    SpeedDiag = Hinted(new QComboBox, diagHint);
    g->addWidget(Caption(QStringLiteral("Выбор COM порта:")), 0, 0);
    g->addWidget(Port, 0, 1);
    g->addWidget(PortNote, 1, 0, 1, 2);
    g->addWidget(Caption(QStringLiteral("Скорость при инициализации:"), speedHint), 2, 0);
    g->addWidget(Speed, 2, 1);
    // One line: wrapped, its last word would stand alone.
    QLabel* diagCaption =
        Caption(QStringLiteral("При диагностике пытаться переключится на:"), diagHint);
    diagCaption->setWordWrap(false);
    g->addWidget(diagCaption, 3, 0);
    g->addWidget(SpeedDiag, 3, 1);
    g->setColumnStretch(0, 1);
    // A typed port gets its own entry when the field is left or Enter is pressed.
    connect(Port->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // SetPortText may change both the entries and the chosen index, so the list is drawn anew
        // from the model.
        SettingsModel.SetPortText(Port->currentText());
        ShowPorts();
    });
    // activated comes only from the user's choice, not from setCurrentIndex, so redrawing the list
    // in the slot does not set it off again. The redraw also refreshes the note about the chosen
    // port.
    connect(Port, &QComboBox::activated, this, [this](int index) {
        SettingsModel.PortIndex = index;
        ShowPorts();
    });

    auto* times = new QGroupBox(QStringLiteral("Таймауты"));
    auto* t = new QGridLayout(times);
    const QString queryHint = QStringLiteral("Данную задержку требует протокол. При этом по "
                                             "протоколу минимальная задержка может быть не "
                                             "меньше чем 100 мсек.");
    TimeOutsRead = Hinted(SpinFor(m.TimeOutsRead), kTimeOutHint);
    TimeOutsWrite = Hinted(SpinFor(m.TimeOutsWrite), kTimeOutHint);
    TimeOutsQuery = Hinted(SpinFor(m.TimeOutsQuery), queryHint);
    // Each caption borrows the hint of its spin edit, so the two cannot differ.
    const std::array<std::pair<QString, TSpinEdit*>, 3> rows = {
        std::pair{QStringLiteral("Таймаут чтения"), TimeOutsRead},
        std::pair{QStringLiteral("Таймаут записи"), TimeOutsWrite},
        std::pair{QStringLiteral("Здержка между запросами"), TimeOutsQuery}};
    for (int i = 0; i < 3; ++i) {
        const auto& [text, spin] = rows[static_cast<size_t>(i)];
        t->addWidget(Caption(text, spin->toolTip()), i, 0);
        t->addWidget(spin, i, 1);
        t->addWidget(Unit(), i, 2);
    }
    t->setColumnStretch(0, 1);

    auto* more = new QGroupBox(QStringLiteral("Дополнительно"));
    auto* a = new QGridLayout(more);
    const QString queryCountHint = QStringLiteral("Колличество повторных попыток послать один и "
                                                  "тот же запрос перед началом переподключения в "
                                                  "случае ошибки.");
    const QString reconnectHint =
        QStringLiteral("В случае если возникла какая либо ошибка либо не удалось подключиться "
                       "или открыть COM порт будет произведенно несколько попыток "
                       "переподключения");
    // SpinFor needs the model's own field here, not a copy, since its address is kept.
    AttempQuery = Hinted(SpinFor(m.AttempQuery), queryCountHint);
    AttempRecconect = Hinted(SpinFor(m.AttempRecconect), reconnectHint);
    a->addWidget(
        Caption(QStringLiteral("Колличество повторных попыток послать запрос"), queryCountHint), 0,
        0);
    a->addWidget(AttempQuery, 0, 1);
    a->addWidget(
        Caption(QStringLiteral("Колличество переподключений в случае ошибки"), reconnectHint), 1,
        0);
    a->addWidget(AttempRecconect, 1, 1);
    a->setColumnStretch(0, 1);
    return PageOf({port, times, more});
}

QWidget* TFSettings::BuildStudyPage() {
    TSettingsModel& m = SettingsModel;
    auto* rpm = new QGroupBox(QStringLiteral("Станционарность RPM/Дросель"));
    auto* r = new QGridLayout(rpm);
    const QString cyclesHint = QStringLiteral("Минимальное колличество циклов зафиксированных в "
                                              "одной режимной точке до начала станционарности");
    RpmDrosCycleCount = Hinted(SpinFor(m.RpmDrosCycleCount), cyclesHint);
    RpmDrosRadiusRPM = Hinted(SpinFor(m.RpmDrosRadiusRPM), kRadiusHint);
    RpmDrosRadiusDros = Hinted(SpinFor(m.RpmDrosRadiusDros), kRadiusHint);
    r->addWidget(Caption(QStringLiteral("Колличество циклов"), cyclesHint), 0, 0);
    r->addWidget(RpmDrosCycleCount, 0, 1);
    r->addWidget(Caption(QStringLiteral("Радиус PRM/Дросель (%)"), kRadiusHint), 1, 0);
    auto* radius = new QHBoxLayout;
    radius->addWidget(RpmDrosRadiusRPM);
    radius->addWidget(new QLabel(QStringLiteral("/")));
    radius->addWidget(RpmDrosRadiusDros);
    r->addLayout(radius, 1, 1);
    r->setColumnStretch(0, 1);

    auto* o2 = new QGroupBox(QStringLiteral("Станционарность по ДК"));
    auto* o = new QGridLayout(o2);
    const QString o2Hint = QStringLiteral("Колличество \"запоминаемых\" циклов");
    O2CycleCount = Hinted(SpinFor(m.O2CycleCount), o2Hint);
    // The bar is not among the registered spin edits. It gets its range and position from
    // ShowSwitch, and TakeWidgets reads it separately.
    Switch = Hinted(new QSlider(Qt::Horizontal), kSwitchHint);
    Switch->setTickPosition(QSlider::TicksBelow);
    Switch->setPageStep(1);
    SwitchBox = Hinted(ReadOnlyText(), kSwitchHint);
    SwitchBox->setAlignment(Qt::AlignCenter);
    // The box only repeats the bar's value as text, so it is left out of the Tab key's round.
    SwitchBox->setFocusPolicy(Qt::NoFocus);
    SwitchBox->setFixedWidth(40);
    O2LastCycle = Hinted(
        CheckFor(m.O2LastCycle, QStringLiteral("Учитывать \"Флаг состояния ДК в прошлом цикле\"")),
        QStringLiteral("Учитываются показания текущего цикла и прошлого цикла. "
                       "Если найденно не соответствие значит было еще одно "
                       "незафиксированное диагностикой переключение."));
    o->addWidget(Caption(QStringLiteral("Колличество контролируемых циклов"), o2Hint), 0, 0);
    o->addWidget(O2CycleCount, 0, 1);
    o->addWidget(Caption(QStringLiteral("Минимальное колличество переходов Rich-Lean и "
                                        "Lean-Rich за контролируемый период"),
                         kSwitchHint),
                 1, 0, 1, 2);
    auto* bar = new QHBoxLayout;
    bar->addWidget(Switch, 1);
    bar->addWidget(SwitchBox);
    o->addLayout(bar, 2, 0, 1, 2);
    o->addWidget(O2LastCycle, 3, 0, 1, 2);
    o->setColumnStretch(0, 1);
    // The number of cycles sets the bar's limits, so the model is told first and then the bar is
    // drawn with its new range.
    connect(O2CycleCount, &QSpinBox::valueChanged, this, [this](int v) {
        SettingsModel.SetO2CycleCount(v);
        ShowSwitch();
    });
    // The model has the last word on the position: ShowSwitch puts back what it holds and
    // refreshes the number beside the bar.
    connect(Switch, &QSlider::valueChanged, this, [this](int v) {
        SettingsModel.SetSwitchPosition(v);
        ShowSwitch();
    });

    auto* other = new QGroupBox(QStringLiteral("Прочее"));
    auto* p = new QGridLayout(other);
    const QString minHitHint = QStringLiteral("Обучение в каждой режимной точке будет учитываться "
                                              "только если колличество записей в этой РТ "
                                              "соответствует данному значению");
    const QString twatHint =
        QStringLiteral("Минимальная температура охлождающей жидкости для начала обучения");
    MinHit = Hinted(SpinFor(m.MinHit), minHitHint);
    Twat = Hinted(SpinFor(m.Twat), twatHint);
    p->addWidget(
        Caption(QStringLiteral("Минимальное количество записей каждой РТ для начала коррекции:"),
                minHitHint),
        0, 0);
    p->addWidget(MinHit, 0, 1);
    p->addWidget(Caption(QStringLiteral("Температура начала обучения :"), twatHint), 1, 0);
    p->addWidget(Twat, 1, 1);
    const QString tailHint =
        QStringLiteral("Пары бензина из адсорбера остаются во впуске и после конца продувки: "
                       "столько секунд после неё записи не учитываются (0 - только пока "
                       "продувка включена)");
    // The constructor asks this widget for its height when it sizes the window, so it must exist
    // by the end of page building.
    AdsorberTail = Hinted(SpinFor(m.AdsorberTail), tailHint);
    p->addWidget(Caption(QStringLiteral("Выдержка после продувки адсорбера, с :"), tailHint), 2, 0);
    p->addWidget(AdsorberTail, 2, 1);
    p->setColumnStretch(0, 1);
    return PageOf({rpm, o2, other});
}

QWidget* TFSettings::BuildLogsPage() {
    TSettingsModel& m = SettingsModel;
    auto* settings = new QGroupBox(QStringLiteral("Настройки"));
    auto* g = new QGridLayout(settings);
    const QString dirHint =
        QStringLiteral("В данной папке будут сохранятся лог файлы каждого сеанса диагностики");
    const QString countHint = QStringLiteral(
        "Необходимо для предотвращения переполнения папки с логами. Будут удалятся самые старые "
        "логи для того чтобы осовободить место новым.");
    const QString formatHint = QStringLiteral(
        "Разные диагностические программы имеют разный формат логов. Установите ту программу в "
        "которую вы будете в дальнейшем загружать лог файл полученный с помощью данной "
        "программы");
    // Read-only, so the text changes only when the model's does, after browsing or loading.
    LogDir = Hinted(ReadOnlyText(), dirHint);
    LogDirButton = Hinted(BrowseButton(), dirHint);
    LogMaxCount = Hinted(SpinFor(m.LogMaxCount), countHint);
    LogAutoSave =
        Hinted(CheckFor(m.LogAutoSave, QStringLiteral("Начинать сохранять лог автоматически")),
               QStringLiteral("Лог будет начат автоматически с запуском диагностики"));
    Format = Hinted(new QComboBox, formatHint);
    g->addWidget(Caption(QStringLiteral("Папка лог файлов"), dirHint), 0, 0);
    auto* dir = new QHBoxLayout;
    dir->addWidget(LogDir, 1);
    dir->addWidget(LogDirButton);
    g->addLayout(dir, 0, 1, 1, 2);
    g->addWidget(Caption(QStringLiteral("Макс. кол-во лог файлов"), countHint), 1, 0);
    g->addWidget(LogMaxCount, 1, 1);
    g->addWidget(LogAutoSave, 2, 0, 1, 3);
    g->addWidget(Caption(QStringLiteral("Формат сохранения логов:"), formatHint), 3, 0);
    g->addWidget(Format, 3, 1, 1, 2);
    g->setColumnStretch(2, 1);
    connect(LogDirButton, &QPushButton::clicked, this, [this] {
        // The field changes only when BrowseLogDir reports a change, and it shows the model's text
        // rather than one kept here.
        if (SettingsModel.BrowseLogDir()) LogDir->setText(SettingsModel.LogDirText);
    });

    auto* columns = new QGroupBox(QStringLiteral("Сохраняемые значения"));
    auto* c = new QVBoxLayout(columns);
    c->addWidget(Caption(QStringLiteral("Здесь вы можете указать какие параметры сохранять в  лог"),
                         kColumnsHint));
    ColumnList = Hinted(new QListWidget, kColumnsHint);
    // One column the list's width: the longest captions show whole, scrolled up and down.
    ColumnList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ColumnList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ColumnList->setMinimumHeight(125);
    c->addWidget(ColumnList, 1);
    SelectAll = new QCheckBox(QStringLiteral("Выделить все"));
    c->addWidget(SelectAll);
    // The item's row serves as the index into the model's Columns, so the list must keep the
    // model's order and must not be sorted. ShowColumns blocks this signal while it builds the
    // items.
    connect(ColumnList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        SettingsModel.SetColumnChecked(ColumnList->row(item), item->checkState() == Qt::Checked);
    });
    // Ticking the box changes the columns in the model, and the list is then rebuilt to show them.
    // The slot is for the user's clicks; ShowModel sets the box with signals blocked.
    connect(SelectAll, &QCheckBox::toggled, this, [this](bool on) {
        SettingsModel.SetSelectAll(on);
        ShowColumns();
    });

    // Not PageOf: the group with the column list should take the spare height instead of an empty
    // stretch below it.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(settings);
    layout->addWidget(columns, 1);
    return page;
}

QWidget* TFSettings::BuildSessionsPage() {
    TSettingsModel& m = SettingsModel;
    auto* settings = new QGroupBox(QStringLiteral("Настройки"));
    auto* g = new QGridLayout(settings);
    const QString dirHint =
        QStringLiteral("В данную папку будут автоматически сохранятся файлы сессий");
    // Handled like the log folder: read-only here, changed through the browse button and kept in
    // the model.
    SessionDir = Hinted(ReadOnlyText(), dirHint);
    SessionDirButton = Hinted(BrowseButton(), dirHint);
    SessionMaxCount = Hinted(SpinFor(m.SessionMaxCount),
                             QStringLiteral("Необходимо для предотвращения переполнения папки с "
                                            "сессиями. Будут удалятся самые старые сессии для "
                                            "того чтобы осовободить место новым."));
    AutoOpen = Hinted(
        CheckFor(m.AutoOpen,
                 QStringLiteral("Пытаться найти и продолжить прошлую сессию автоматически")),
        QStringLiteral("Если установлен данный флаг то прошлая сессия будет автоматически "
                       "открыта и продолженна. Если флаг не установлен, при запуске программы "
                       "будет открыто диалоговое окно с вопросом - надо ли открывать прошлую "
                       "сессию."));
    g->addWidget(Caption(QStringLiteral("Папка файлов сессий"), dirHint), 0, 0);
    auto* dir = new QHBoxLayout;
    dir->addWidget(SessionDir, 1);
    dir->addWidget(SessionDirButton);
    g->addLayout(dir, 0, 1, 1, 2);
    g->addWidget(Caption(QStringLiteral("Макс. кол-во файлов сессий")), 1, 0);
    g->addWidget(SessionMaxCount, 1, 1);
    g->addWidget(AutoOpen, 2, 0, 1, 3);
    g->setColumnStretch(2, 1);
    connect(SessionDirButton, &QPushButton::clicked, this, [this] {
        // When BrowseSessionDir returns false the old folder stays in view.
        if (SettingsModel.BrowseSessionDir()) SessionDir->setText(SettingsModel.SessionDirText);
    });
    return PageOf({settings});
}

QWidget* TFSettings::BuildFirmwarePage() {
    auto* packed = new QGroupBox(QStringLiteral("Упакованные прошивки"));
    auto* g = new QGridLayout(packed);
    const QString progHint =
        QStringLiteral("Для распаковки прошивки необходима сторонняя программа - Enigma. "
                       "Подходит только ее консольная версия. Здесь необходимо указать путь до "
                       "данной программы.");
    TryUnpack =
        Hinted(CheckFor(SettingsModel.TryUnpack, QStringLiteral("Предлагать распаковывать")),
               QStringLiteral("Если размер файла прошивки меньше чем 64кб, то скорее "
                              "всего он упакован. Если флаг установленн то программа "
                              "попытается распаковать данную прошивку."));
    UnpackerProg = Hinted(ReadOnlyText(), progHint);
    UnpackerButton = Hinted(BrowseButton(), progHint);
    g->addWidget(TryUnpack, 0, 0, 1, 2);
    g->addWidget(Caption(QStringLiteral("Путь до консольной версии программы Enigma"), progHint), 1,
                 0, 1, 2);
    g->addWidget(UnpackerProg, 2, 0);
    g->addWidget(UnpackerButton, 2, 1);
    // The path goes straight into the model, so TakeWidgets does not read this field.
    connect(UnpackerButton, &QPushButton::clicked, this, [this] {
        if (SettingsModel.BrowseUnpacker()) UnpackerProg->setText(SettingsModel.UnpackerProgText);
    });
    return PageOf({packed});
}

QWidget* TFSettings::BuildDebugPage() {
    auto* settings = new QGroupBox(QStringLiteral("Настройки"));
    auto* g = new QGridLayout(settings);
    // These widgets are registered like those of the other pages, so their values are loaded and
    // taken even while the page's tab is hidden.
    SaveComLog = CheckFor(SettingsModel.SaveComLog, QStringLiteral("Запись лога COM порта"));
    DebugDiagThread = CheckFor(SettingsModel.DebugDiagThread,
                               QStringLiteral("Режим отладки класса работы с COM портом"));
    DataInterval = SpinFor(SettingsModel.DataInterval);
    g->addWidget(SaveComLog, 0, 0, 1, 3);
    g->addWidget(DebugDiagThread, 1, 0, 1, 3);
    g->addWidget(Caption(QStringLiteral("Задержка между новыми данными в режиме отладки")), 2, 0);
    g->addWidget(DataInterval, 2, 1);
    g->addWidget(Unit(), 2, 2);
    g->setColumnStretch(0, 1);

    auto* info = new QGroupBox(QStringLiteral("Информация"));
    auto* i = new QVBoxLayout(info);
    auto* text = new QPlainTextEdit;
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each list entry is one line of the text, with the line breaks placed by hand.
    text->setPlainText(
        QStringList{QStringLiteral("Это скрытая панель настроек. Предназначенна для "),
                    QStringLiteral("отладки самого приложения. Фактически обычному "),
                    QStringLiteral("пользователю она не нужна"), QString(),
                    QStringLiteral("Если вы видите эту панель значит:"),
                    QStringLiteral("1) Я скомпилировал приложение не с тем флагом."),
                    QStringLiteral("2) Вы самостоятельно изменили config.ini"), QString(),
                    QStringLiteral("В первом случае сообщите мне пожалуйста об "
                                   "этом. Во "),
                    QStringLiteral("втором же случае изменяйте данные настройки с "
                                   "умом.")}
            .join(u'\n'));
    i->addWidget(text);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(settings);
    // The information box grows with the page, while the settings above keep their natural height.
    layout->addWidget(info, 1);
    return page;
}

QWidget* TFSettings::BuildWidebandPage() {
    TSettingsModel& m = SettingsModel;
    auto* link = new QGroupBox(QStringLiteral("Широкополосный ДК (второй COM порт)"));
    auto* g = new QGridLayout(link);
    const QString portHint = QStringLiteral("Порт контроллера широкополосного ДК. \"нет\": "
                                            "обучение только по узкополосному ДК.");
    // Works like the main port's list: typed text becomes an entry through the model, not through
    // the combo box.
    WidebandPort = Hinted(new QComboBox, portHint);
    WidebandPort->setEditable(true);
    WidebandPort->setInsertPolicy(QComboBox::NoInsert);
    WidebandPort->setMinimumContentsLength(16);
    WidebandPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const QString protocolHint =
        QStringLiteral("Innovate: поток LC-1, LC-2, LM-2 на 19200 бод. Текстовая строка: "
                       "одно значение AFR или λ в строке, 9600 бод.");
    WidebandProtocol = Hinted(new QComboBox, protocolHint);
    const QString stoichHint = QStringLiteral("Стехиометрическое соотношение топлива: бензин "
                                              "14,7, E85 9,8, пропан-бутан около 15,5.");
    WidebandStoich = Hinted(new QDoubleSpinBox, stoichHint);
    // A value outside the range is moved to the nearest limit when shown, so 25 would appear as
    // 20.00, and the next Apply would take 20 into the model.
    WidebandStoich->setRange(6.0, 20.0);
    WidebandStoich->setDecimals(2);
    WidebandStoich->setSingleStep(0.1);
    WidebandStoich->setAlignment(Qt::AlignRight);
    const QString delayHint = QStringLiteral("Запаздывание показаний широкополосного ДК от "
                                             "отсчетов ЭБУ. \"авто\": оценивается по "
                                             "переключениям узкополосного ДК.");
    WidebandDelay = Hinted(SpinFor(m.WidebandDelay), delayHint);
    // Qt shows this text in place of the number when the spin box stands at its minimum, so the
    // lowest value of the WidebandDelay field is the one that reads as automatic.
    WidebandDelay->setSpecialValueText(QStringLiteral("авто"));
    WidebandDelayNote = new QLabel;
    WidebandDelayNote->setWordWrap(true);
    g->addWidget(Caption(QStringLiteral("Порт:"), portHint), 0, 0);
    g->addWidget(WidebandPort, 0, 1, 1, 2);
    g->addWidget(Caption(QStringLiteral("Протокол:"), protocolHint), 1, 0);
    g->addWidget(WidebandProtocol, 1, 1, 1, 2);
    g->addWidget(Caption(QStringLiteral("Стехиометрия топлива (AFR):"), stoichHint), 2, 0);
    g->addWidget(WidebandStoich, 2, 1);
    g->addWidget(Caption(QStringLiteral("Задержка показаний:"), delayHint), 3, 0);
    g->addWidget(WidebandDelay, 3, 1);
    g->addWidget(Unit(), 3, 2);
    g->addWidget(WidebandDelayNote, 4, 0, 1, 3);
    g->setColumnStretch(0, 1);
    connect(WidebandPort->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        SettingsModel.SetWidebandPortText(WidebandPort->currentText());
        ShowWideband();
    });
    // A choice from the list needs only its index stored. There is no note about this port to
    // refresh, so nothing is redrawn.
    connect(WidebandPort, &QComboBox::activated, this,
            [this](int index) { SettingsModel.WidebandPortIndex = index; });
    return PageOf({link});
}

void TFSettings::showEvent(QShowEvent* Event) {
    // Not when the window comes back from being minimised: that would lose the edits.
    if (!Event->spontaneous()) {
        // Ports are looked for at each opening, so an adapter plugged in since the last time is
        // offered. The widgets come last, because ShowModel copies what the two calls before it
        // left in the model.
        SettingsModel.SetFoundPorts(FindSerialPorts());
        SettingsModel.LoadControls();
        ShowModel();
        CentreOnOwner(*this);
    }
    QDialog::showEvent(Event);
}

// Creates the spin edit and remembers it beside the field's address. ShowFields and TakeWidgets
// walk this list, so a field made here needs no further code to be shown and read. The field must
// stay at the same address as long as the window is in use.
TSpinEdit* TFSettings::SpinFor(TSpinField& Field) {
    auto* edit = new TSpinEdit(Field);
    SpinEdits.emplace_back(&Field, edit);
    return edit;
}

// The same for a flag: the address of the model's bool is kept, so a local variable or a temporary
// copy must not be passed.
QCheckBox* TFSettings::CheckFor(bool& Checked, const QString& Text) {
    auto* box = new QCheckBox(Text);
    CheckBoxes.emplace_back(&Checked, box);
    return box;
}

// Finds the widget of a setting in two steps: from the descriptor to the model's field, then from
// the field to the registered widget. Both compare addresses, not contents, so Desc must be the
// very object the model refers to, and Spin and Checked must name the model's own fields. The
// result is null for a setting without a registered spin edit or check box, such as one shown in a
// list.
QWidget* TFSettings::FieldWidget(const TSettingDesc& Desc) const {
    for (const TSettingField& f : SettingsModel.SettingFields()) {
        if (f.Desc != &Desc) continue;
        for (const auto& [field, edit] : SpinEdits)
            if (field == &f.Spin) return edit;
        for (const auto& [checked, box] : CheckBoxes)
            if (checked == &f.Checked) return box;
    }
    return nullptr;
}

QWidget* TFSettings::PageWidget(TSettingsPage Page) const {
    return PageWidgets[static_cast<size_t>(Page)];
}

// Covers what SpinFor and CheckFor registered; lists, paths and the switch bar are drawn by the
// other Show methods.
void TFSettings::ShowFields() {
    // Quietly: a shown value is no edit (the cycles would move the bar).
    for (const auto& [field, edit] : SpinEdits) {
        const QSignalBlocker block(edit);
        edit->Show(*field);
    }
    for (const auto& [checked, box] : CheckBoxes) {
        const QSignalBlocker block(box);
        box->setChecked(*checked);
    }
}

// Draws the port list, the choice and the note from the model. Texts are added in the order of
// PortItems, so an index in the list is also the model's PortIndex.
void TFSettings::ShowPorts() {
    QStringList texts;
    for (const TPortEntry& e : SettingsModel.PortItems)
        texts << e.Text;
    SetTexts(Port, texts, SettingsModel.PortIndex);
    // An adapter's description is longer than the field: the open list shows it whole.
    Port->view()->setMinimumWidth(Port->view()->sizeHintForColumn(0) +
                                  Port->view()->verticalScrollBar()->sizeHint().width());
    const QString problem = SettingsModel.PortProblem();
    PortNote->setText(problem);
    // Hiding the empty note gives its row back to the layout.
    PortNote->setVisible(!problem.isEmpty());
}

void TFSettings::ShowWideband() {
    const TSettingsModel& m = SettingsModel;
    QStringList texts;
    for (const TPortEntry& e : m.WidebandPortItems)
        texts << e.Text;
    SetTexts(WidebandPort, texts, m.WidebandPortIndex);
    SetTexts(WidebandProtocol, m.WidebandProtocolItems, m.WidebandProtocolIndex);
    // Needs no blocker: this code connects nothing to the box's change signal.
    WidebandStoich->setValue(m.WidebandStoich);
    WidebandDelayNote->setText(m.WidebandDelayNote());
}

// Draws the bar and its number from the model. With signals on, a shrinking range would itself
// move the bar and report it as the user's: a bar at 8 given a maximum of 5 jumps to 5.
void TFSettings::ShowSwitch() {
    const QSignalBlocker block(Switch);
    // The range goes first, because setValue keeps within the range in force: moving from a
    // maximum of 5 to 10 with position 8, the other order would leave the bar at 5.
    Switch->setRange(SettingsModel.SwitchMin, SettingsModel.SwitchMax);
    Switch->setValue(SettingsModel.SwitchPosition);
    SwitchBox->setText(SettingsModel.SwitchText);
}

// Rebuilds the list from the model, one row for each column in the same order. Unblocked, setting
// the ticks would raise itemChanged and send them back to the model as clicks.
void TFSettings::ShowColumns() {
    const QSignalBlocker block(ColumnList);
    ColumnList->clear();
    for (const TColumnItem& c : SettingsModel.Columns) {
        auto* item = new QListWidgetItem(c.Caption, ColumnList);
        // A column that is not enabled still shows its tick but is greyed, and the user cannot
        // change it.
        item->setFlags(c.Enabled ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                                 : Qt::ItemIsUserCheckable);
        item->setCheckState(c.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Brings the widgets to the model's state, on opening and again after Apply. Edits not yet taken
// into the model are lost, so Apply calls TakeWidgets first.
void TFSettings::ShowModel() {
    const TSettingsModel& m = SettingsModel;
    ShowPorts();
    ShowWideband();
    SetTexts(Speed, m.SpeedItems, m.SpeedIndex);
    SetTexts(SpeedDiag, m.SpeedDiagItems, m.SpeedDiagIndex);
    ShowFields();
    // ShowFields sets the cycles with signals blocked, so the slot that would redraw the bar does
    // not run and the bar has to be drawn here.
    ShowSwitch();
    UnpackerProg->setText(m.UnpackerProgText);
    SetTexts(Format, m.FormatItems, m.FormatIndex);
    LogDir->setText(m.LogDirText);
    SessionDir->setText(m.SessionDirText);
    {
        // Otherwise showing the stored flag would count as a click on it and call SetSelectAll,
        // which acts on the columns. The block ends before the list is drawn.
        const QSignalBlocker block(SelectAll);
        SelectAll->setChecked(m.SelectAll);
    }
    ShowColumns();
}

// Copies into the model what the widgets hold. The typed ports are taken again here because Apply
// does not depend on their editingFinished signal having come first.
void TFSettings::TakeWidgets() {
    TSettingsModel& m = SettingsModel;
    m.SetPortText(Port->currentText());
    m.SetWidebandPortText(WidebandPort->currentText());
    m.WidebandProtocolIndex = WidebandProtocol->currentIndex();
    m.WidebandStoich = WidebandStoich->value();
    m.SpeedIndex = Speed->currentIndex();
    m.SpeedDiagIndex = SpeedDiag->currentIndex();
    // All pages are read, not just the open one, because the two lists hold the widgets of every
    // page.
    for (const auto& [field, edit] : SpinEdits)
        field->Load(edit->Taken(*field));
    for (const auto& [checked, box] : CheckBoxes)
        *checked = box->isChecked();
    // The bar's range follows the cycles as typed before its position is taken.
    m.UpdateSwitchRange();
    m.SetSwitchPosition(Switch->value());
    m.FormatIndex = Format->currentIndex();
    // Folder texts, the unpacker path and the check list are in the model already.
}

// Used by both the OK and the Apply button. Showing the model again after storing lets the user
// see the values as the model now holds them, along with the port note that belongs to them.
void TFSettings::Apply() {
    TakeWidgets();
    SettingsModel.StoreControls();
    ShowModel();
}

void TFSettings::SelectPage(TSettingsPage Page) {
    Pages->setCurrentWidget(PageWidgets[static_cast<size_t>(Page)]);
}

TSettingsPage TFSettings::CurrentPage() const {
    for (size_t i = 0; i < kPages.size(); ++i)
        if (Pages->currentWidget() == PageWidgets[i]) return kPages[i];
    // The answer when the current widget matches no page, for instance when no tab is current.
    return TSettingsPage::Study;
}

// Asks the tab itself, so the answer is the state set by the last UpdatePageVisibility and not a
// fresh question to the model.
bool TFSettings::PageShown(TSettingsPage Page) const {
    return Pages->isTabVisible(Pages->indexOf(PageWidgets[static_cast<size_t>(Page)]));
}

// The model must know the new state first, since UpdatePageVisibility asks it about each page.
void TFSettings::SetDiagnosticRunning(bool Running) {
    SettingsModel.SetDiagnosticRunning(Running);
    UpdatePageVisibility();
}

// Hiding a tab does not remove it, so the tab indexes stay equal to the positions in kPages
// however often pages come and go.
void TFSettings::UpdatePageVisibility() {
    for (size_t i = 0; i < kPages.size(); ++i)
        Pages->setTabVisible(static_cast<int>(i), SettingsModel.PageVisible(kPages[i]));
}

// The callback is optional: calling an empty std::function would throw, so without one the request
// is dropped. Refresh is passed on unchanged.
void TFSettings::RecalcGridColors(bool Refresh) {
    if (Recalc) Recalc(Refresh);
}
