#include "USettingsModel.h"

#include "UFuncOther.h"
#include "ULogColumns.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

bool ParseInt(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) value = v;
    return ok;
}

QString ExistingOrWorking(const QString& shown) {
    if (!shown.isEmpty() && QFileInfo(shown).isDir()) return IncludeTrailing(shown);
    return IncludeTrailing(QDir::toNativeSeparators(QDir::currentPath()));
}

// On Windows "COM 1" up to the last port the table allows are always offered. Elsewhere a
// number names a legacy port that mostly does not exist: only those found with hardware behind
// them are offered, and the one the settings name, with the device beside the number.
int ComEntries(TObjSettings& s) {
#ifdef Q_OS_WIN
    return FindSetting(s, &s.ComPort.Port)->Max;
#else
    Q_UNUSED(s);
    return 0;
#endif
}

TPortEntry ComEntry(int n) {
#ifdef Q_OS_WIN
    return TPortEntry{QStringLiteral("COM %1").arg(n), n, QString()};
#else
    return TPortEntry{QStringLiteral("COM %1 — ").arg(n) + TObjSettings::PortNumberToDevice(n), n,
                      QString()};
#endif
}

// Where a device name without a folder is looked for by the serial port.
QString DevicePath(const QString& device) {
#ifdef Q_OS_WIN
    return device;
#else
    return QFileInfo(device).isAbsolute() ? device : QStringLiteral("/dev/") + device;
#endif
}
} // namespace

void TSpinField::Load(int value) {
    Value = std::clamp(value, Min, Max);
}

void TSpinField::Type(const QString& text) {
    int v = Min;
    if (!ParseInt(text, v)) {
        // A number beyond int still has a side: pull it to that limit.
        static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        if (digits.match(text).hasMatch()) v = text.trimmed().startsWith(u'-') ? Min : Max;
    }
    Load(v);
}

int SelectOrAppend(QStringList& Items, const QString& Text) {
    const qsizetype at = Items.indexOf(Text);
    if (at >= 0) return static_cast<int>(at);
    Items.append(Text);
    return static_cast<int>(Items.size() - 1);
}

namespace {
std::vector<TSettingField> BindFields() {
    std::vector<TSettingField> fields;
    for (const TSettingDesc& d : SettingsTable())
        if (d.Control == TSettingControl::Spin || d.Control == TSettingControl::Check)
            fields.push_back({&d, TSpinField{d.Min, d.Max, d.Step, d.Min}, false});
    return fields;
}
} // namespace

TSettingsModel::TSettingsModel(TObjSettings& Settings, ISettingsView& View)
    : Settings(Settings), View(View), DebugPage(Settings.Debug.Enabled), Fields(BindFields()),
      TimeOutsRead(SpinOf(Settings.ComPort.TimeOutsRead)),
      TimeOutsWrite(SpinOf(Settings.ComPort.TimeOutsWrite)),
      TimeOutsQuery(SpinOf(Settings.ComPort.TimeOutsQuery)),
      AttempQuery(SpinOf(Settings.ComPort.AttempQuery)),
      AttempRecconect(SpinOf(Settings.ComPort.AttempRecconect)),
      RpmDrosCycleCount(SpinOf(Settings.Study.RpmDrosCycleCount)),
      RpmDrosRadiusRPM(SpinOf(Settings.Study.RpmDrosRadiusRPM)),
      RpmDrosRadiusDros(SpinOf(Settings.Study.RpmDrosRadiusDros)),
      O2CycleCount(SpinOf(Settings.Study.O2CycleCount)),
      O2LastCycle(CheckOf(Settings.Study.O2LastCycle)), MinHit(SpinOf(Settings.Study.MinHit)),
      Twat(SpinOf(Settings.Study.Twat)), AdsorberTail(SpinOf(Settings.Study.AdsorberTail)),
      LogMaxCount(SpinOf(Settings.Log.MaxCount)), LogAutoSave(CheckOf(Settings.Log.AutoSave)),
      SessionMaxCount(SpinOf(Settings.Session.MaxCount)),
      AutoOpen(CheckOf(Settings.Session.AutoOpen)),
      TryUnpack(CheckOf(Settings.CtpImport.TryUnpack)),
      SaveComLog(CheckOf(Settings.Debug.SaveComLog)),
      DebugDiagThread(CheckOf(Settings.Debug.DebugDiagThread)),
      DataInterval(SpinOf(Settings.Debug.DataInterval)),
      WidebandDelay(SpinOf(Settings.Wideband.DelayMs)) {
    WidebandProtocolItems = {QStringLiteral("Innovate"), QStringLiteral("Текст (AFR или λ)")};
    for (int n = 1; n <= ComEntries(Settings); ++n)
        PortItems.push_back(ComEntry(n));
    const QStringList speeds{QStringLiteral("10400"), QStringLiteral("38400"),
                             QStringLiteral("57600")};
    SpeedItems = speeds;
    SpeedDiagItems = speeds;
    FormatItems = {QStringLiteral("ICD, Brelkor"), QStringLiteral("EcuEdit")};
    for (int i = 0; i < kLogColumnCount; ++i)
        Columns[static_cast<size_t>(i)].Caption = LogColumnCaption(i);
}

TSettingField& TSettingsModel::FieldOf(const void* Field) {
    const TSettingDesc* d = FindSetting(Settings, Field);
    for (TSettingField& f : Fields)
        if (f.Desc == d) return f;
    throw std::logic_error("no spin field or check box edits this setting");
}

void TSettingsModel::SetFoundPorts(const std::vector<TPortInfo>& Ports) {
    FoundPorts = Ports;
}

int TSettingsModel::AddPortEntry(const TPortEntry& Entry) {
    for (size_t i = 0; i < PortItems.size(); ++i) {
        const TPortEntry& e = PortItems[i];
        if (Entry.Number > 0 ? e.Number == Entry.Number : e.Device == Entry.Device)
            return static_cast<int>(i);
        // A number whose device is listed already: the listed entry stands for it.
        if (Entry.Number > 0 && !e.Device.isEmpty() &&
            e.Device == TObjSettings::PortNumberToDevice(Entry.Number))
            return static_cast<int>(i);
    }
    PortItems.push_back(Entry);
    return static_cast<int>(PortItems.size() - 1);
}

TPortEntry TSettingsModel::DeviceEntry(const QString& Device) const {
    const QString target = QFileInfo(DevicePath(Device)).canonicalFilePath();
    for (const TPortInfo& p : FoundPorts) {
        if (p.Device != Device &&
            (target.isEmpty() || QFileInfo(DevicePath(p.Device)).canonicalFilePath() != target))
            continue;
        TPortInfo shown = p;
        shown.Device = Device;
        return TPortEntry{PortEntryText(shown), 0, Device};
    }
    TPortInfo bare;
    bare.Device = Device;
    return TPortEntry{PortEntryText(bare), 0, Device};
}

void TSettingsModel::LoadPort() {
    PortItems.clear();
    for (int n = 1; n <= ComEntries(Settings); ++n)
        PortItems.push_back(ComEntry(n));
    for (const TPortInfo& p : ListedPorts(FoundPorts, Settings.PortDeviceName()))
        AddPortEntry(TPortEntry{PortEntryText(p), 0, p.Device});

    const TSettingsComPort& c = Settings.ComPort;
    if (!c.Device.isEmpty()) {
        PortIndex = AddPortEntry(DeviceEntry(c.Device));
    } else if (c.Port >= 1) {
        // A port beyond the ten entries stays selectable, as an unusual speed does, instead of
        // being stored back as 0.
        PortIndex = AddPortEntry(ComEntry(c.Port));
    } else {
        PortIndex = -1;
    }
}

void TSettingsModel::StorePort() {
    TSettingsComPort& c = Settings.ComPort;
    if (PortIndex < 0 || PortIndex >= static_cast<int>(PortItems.size())) {
        c.Port = 0;
        c.Device.clear();
        return;
    }
    const TPortEntry& e = PortItems[static_cast<size_t>(PortIndex)];
    if (e.Number > 0) {
        c.Port = e.Number;
        c.Device.clear();
    } else {
        c.Device = e.Device; // Port stays as it was read
    }
}

namespace {
const QString kNoWideband = QStringLiteral("нет");
} // namespace

void TSettingsModel::LoadWideband() {
    const TSettingsWideband& w = Settings.Wideband;
    WidebandPortItems = {TPortEntry{kNoWideband, 0, QString()}};
    for (const TPortInfo& p : ListedPorts(FoundPorts, w.Port.trimmed()))
        WidebandPortItems.push_back(TPortEntry{PortEntryText(p), 0, p.Device});
    WidebandPortIndex = 0;
    if (w.Configured()) WidebandPortIndex = SetWidebandPortText(w.Port);
    WidebandProtocolIndex = w.TextProtocol() ? 1 : 0;
    WidebandStoich = std::clamp(w.Stoich(), 6.0, 20.0);
}

void TSettingsModel::StoreWideband() {
    TSettingsWideband& w = Settings.Wideband;
    const bool valid =
        WidebandPortIndex >= 0 && WidebandPortIndex < static_cast<int>(WidebandPortItems.size());
    w.Port = valid ? WidebandPortItems[static_cast<size_t>(WidebandPortIndex)].Device : QString();
    w.Protocol = WidebandProtocolIndex == 1 ? 2 : 1;
    w.StoichAfr = static_cast<int32_t>(std::lround(std::clamp(WidebandStoich, 6.0, 20.0) * 100));
}

int TSettingsModel::SetWidebandPortText(const QString& Text) {
    const QString text = Text.trimmed();
    if (text.isEmpty() || text == kNoWideband) return WidebandPortIndex = 0;
    for (size_t i = 0; i < WidebandPortItems.size(); ++i)
        if (WidebandPortItems[i].Text == text ||
            (!WidebandPortItems[i].Device.isEmpty() && WidebandPortItems[i].Device == text))
            return WidebandPortIndex = static_cast<int>(i);
    WidebandPortItems.push_back(DeviceEntry(text));
    return WidebandPortIndex = static_cast<int>(WidebandPortItems.size() - 1);
}

QString TSettingsModel::WidebandDelayNote() const {
    const int estimate = Settings.Wideband.EstimatedDelayMs;
    if (estimate < 0)
        return QStringLiteral("Оценки задержки пока нет: она появится после минуты работы по ДК "
                              "с подключенным широкополосным ДК.");
    return QStringLiteral("Оценка задержки по переключениям узкополосного ДК: %1 мсек.")
        .arg(estimate);
}

int TSettingsModel::SetPortText(const QString& Text) {
    const QString text = Text.trimmed();
    if (text.isEmpty()) return PortIndex;
    for (size_t i = 0; i < PortItems.size(); ++i)
        if (PortItems[i].Text == text ||
            (!PortItems[i].Device.isEmpty() && PortItems[i].Device == text))
            return PortIndex = static_cast<int>(i);
    static const QRegularExpression com(QStringLiteral("^COM\\s*(\\d{1,6})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(text);
    if (m.hasMatch() && m.captured(1).toInt() >= 1)
        return PortIndex = AddPortEntry(ComEntry(m.captured(1).toInt()));
    return PortIndex = AddPortEntry(DeviceEntry(text));
}

QString TSettingsModel::PortProblem() const {
    if (PortIndex < 0 || PortIndex >= static_cast<int>(PortItems.size()))
        return QStringLiteral("Порт не выбран.");
    const TPortEntry& e = PortItems[static_cast<size_t>(PortIndex)];
#ifdef Q_OS_WIN
    Q_UNUSED(e);
    return QString();
#else
    const QString device =
        e.Device.isEmpty() ? TObjSettings::PortNumberToDevice(e.Number) : e.Device;
    if (QFileInfo::exists(DevicePath(device))) return QString();
    return QStringLiteral("Устройство ") + u'"' + device + u'"' +
           QStringLiteral(" сейчас не найдено.");
#endif
}

void TSettingsModel::LoadControls() {
    const TObjSettings& s = Settings;
    // 1. The ports.
    LoadPort();
    LoadWideband();
    // 2. The speed lists.
    SpeedIndex = SelectOrAppend(SpeedItems, QString::number(s.ComPort.Speed));
    SpeedDiagIndex = SelectOrAppend(SpeedDiagItems, QString::number(s.ComPort.SpeedDiag));
    // 3, 4. Every spin field and check box. The bar's range follows the cycles before its
    // position is set.
    for (TSettingField& f : Fields) {
        const TSettingRef field = f.Desc->Field(Settings);
        if (f.Desc->Control == TSettingControl::Spin)
            f.Spin.Load(*std::get<int32_t*>(field));
        else
            f.Checked = *std::get<bool*>(field);
    }
    UpdateSwitchRange();
    SetSwitchPosition(s.Study.O2CountSwitch);
    UpdateSwitchRange();
    UnpackerProgText = s.CtpImport.UnpackerProg;
    // 5. An unknown format shows the first entry.
    FormatIndex = s.Log.Format >= 1 && s.Log.Format <= FormatItems.size() ? s.Log.Format - 1 : 0;
    // 6.
    LogDirText = s.Pathes.LogDir;
    SessionDirText = s.Pathes.SessionDir;
    // 7. The always-written columns are checked and cannot be changed.
    for (int i = 0; i < kLogColumnCount; ++i) {
        TColumnItem& item = Columns[static_cast<size_t>(i)];
        const bool always = LogColumns()[static_cast<size_t>(i)].Mandatory;
        item.Caption = LogColumnCaption(i);
        item.Checked = s.Log.ExportedValues[static_cast<size_t>(i)] || always;
        item.Enabled = !always;
    }
}

void TSettingsModel::StoreControls() {
    TObjSettings& s = Settings;
    // 1.
    StorePort();
    StoreWideband();
    if (SpeedIndex >= 0 && SpeedIndex < SpeedItems.size())
        s.ComPort.Speed = SpeedItems[SpeedIndex].toInt();
    if (SpeedDiagIndex >= 0 && SpeedDiagIndex < SpeedDiagItems.size())
        s.ComPort.SpeedDiag = SpeedDiagItems[SpeedDiagIndex].toInt();
    // 2 to 4. Every spin field and check box, then the bar, the unpacker and the format.
    for (const TSettingField& f : Fields) {
        const TSettingRef field = f.Desc->Field(s);
        if (f.Desc->Control == TSettingControl::Spin)
            *std::get<int32_t*>(field) = f.Spin.Value;
        else
            *std::get<bool*>(field) = f.Checked;
    }
    s.Study.O2CountSwitch = SwitchPosition;
    s.CtpImport.UnpackerProg = UnpackerProgText;
    s.Log.Format = FormatIndex + 1;
    // 5. A folder that is gone becomes the working folder.
    s.Pathes.LogDir = ExistingOrWorking(LogDirText);
    s.Pathes.SessionDir = ExistingOrWorking(SessionDirText);
    // 6.
    s.Log.IsDefault = false;
    for (int i = 0; i < kLogColumnCount; ++i)
        s.Log.ExportedValues[static_cast<size_t>(i)] = Columns[static_cast<size_t>(i)].Checked;
    // 7.
    View.RecalcGridColors(true);
}

void TSettingsModel::SetO2CycleCount(int Value) {
    O2CycleCount.Load(Value);
    UpdateSwitchRange();
}

void TSettingsModel::SetSwitchPosition(int Position) {
    SwitchPosition = std::clamp(Position, SwitchMin, SwitchMax);
    UpdateSwitchRange();
}

void TSettingsModel::UpdateSwitchRange() {
    SwitchMin = 0;
    SwitchMax = O2CycleCount.Value - 1;
    SwitchPosition = std::clamp(SwitchPosition, SwitchMin, SwitchMax);
    SwitchText = QString::number(SwitchPosition);
}

void TSettingsModel::SetSelectAll(bool Checked) {
    SelectAll = Checked;
    for (TColumnItem& item : Columns)
        if (item.Enabled) item.Checked = Checked;
}

void TSettingsModel::SetColumnChecked(int Column, bool Checked) {
    if (Column < 0 || Column >= kLogColumnCount) return;
    TColumnItem& item = Columns[static_cast<size_t>(Column)];
    if (item.Enabled) item.Checked = Checked;
}

bool TSettingsModel::BrowseLogDir() {
    return SelectFolder(View, QStringLiteral("Укажите папку для хранения лог файлов"), LogDirText);
}

bool TSettingsModel::BrowseSessionDir() {
    return SelectFolder(View, QStringLiteral("Укажите папку для хранения файлов сессий"),
                        SessionDirText);
}

TFileDialogRequest TSettingsModel::UnpackerDialog() const {
    TFileDialogRequest r;
    const QFileInfo current(UnpackerProgText);
    r.InitialDir = UnpackerProgText.isEmpty() ? QString() : current.absolutePath();
    r.FileName = current.fileName();
    r.FileMustExist = true;
#ifdef Q_OS_WIN
    r.Filter = QStringLiteral("Приложение (*.exe);;Все файлы (*)");
    r.DefaultExt = QStringLiteral("exe");
#else
    // Programs here have no extension: every file is offered first, and none is added.
    r.Filter = QStringLiteral("Все файлы (*);;Приложение (*.exe)");
#endif
    return r;
}

bool TSettingsModel::BrowseUnpacker() {
    const QString chosen = View.AskOpenFileName(UnpackerDialog());
    if (chosen.isEmpty()) return false;
    UnpackerProgText = QDir::toNativeSeparators(chosen);
    return true;
}

bool TSettingsModel::PageVisible(TSettingsPage Page) const {
    switch (Page) {
    case TSettingsPage::ComPort:
    case TSettingsPage::Logs:
    case TSettingsPage::Sessions:
        return !DiagnosticRunning;
    case TSettingsPage::Debug:
        return DebugPage;
    default:
        return true;
    }
}

void TSettingsModel::SetDiagnosticRunning(bool Running) {
    DiagnosticRunning = Running;
}

TSettingsPage TSettingsModel::PageForOptions() const {
    for (TSettingsPage p : {TSettingsPage::ComPort, TSettingsPage::Study, TSettingsPage::Logs,
                            TSettingsPage::Firmware})
        if (PageVisible(p)) return p;
    return TSettingsPage::Study;
}

QString TSettingsModel::PageCaption(TSettingsPage Page) {
    switch (Page) {
    case TSettingsPage::ComPort:
        return QStringLiteral("COM порт");
    case TSettingsPage::Study:
        return QStringLiteral("Обучение");
    case TSettingsPage::Logs:
        return QStringLiteral("Логи");
    case TSettingsPage::Sessions:
        return QStringLiteral("Сессии");
    case TSettingsPage::Firmware:
        return QStringLiteral("Прошивка");
    case TSettingsPage::Debug:
        return QStringLiteral("Отладка");
    case TSettingsPage::Wideband:
        return QStringLiteral("ШДК");
    }
    return QString();
}
