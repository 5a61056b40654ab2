#include "DocumentedSettings.h"
#include "FlowTestSupport.h"
#include "TestSupport.h"
#include "UFuncOther.h"
#include "ULogColumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {
// A device as the system reports it; a vendor id makes it a USB one.
TPortInfo Found(const QString& Device, const QString& Description = {},
                const QString& Manufacturer = {}, const QString& Serial = {}, uint16_t Vendor = 0,
                uint16_t Product = 0) {
    TPortInfo p;
    p.Device = Device;
    p.Description = Description;
    p.Manufacturer = Manufacturer;
    p.SerialNumber = Serial;
    p.HasUsbId = Vendor != 0;
    p.VendorId = Vendor;
    p.ProductId = Product;
    return p;
}

class SettingsTest : public FlowTest {
protected:
    std::unique_ptr<TSettingsModel> Model;
    TObjSettings& S() { return State->GetSettings(); }

    void SetUp() override {
        FlowTest::SetUp();
        Model = std::make_unique<TSettingsModel>(S(), Windows);
    }
    // Showing the window and pressing "Применить" at once.
    void ShowAndApply() {
        Model->LoadControls();
        Model->StoreControls();
    }
};
} // namespace

TEST_F(SettingsTest, ShowingAndApplyingBringsOddValuesIntoRange) {
    S().ComPort.Speed = 19200;
    S().Log.Format = 3;
    S().Study.O2CycleCount = 3;
    S().Study.O2CountSwitch = 5;
    S().Study.MinHit = 50;
    S().ComPort.TimeOutsRead = 99999;
    S().ComPort.TimeOutsQuery = 10;
    S().Study.Twat = -100;
    S().Study.RpmDrosRadiusRPM = 0;
    S().Log.MaxCount = 1;
    S().Debug.DataInterval = 1 << 30;
    Model->LoadControls();
    // The unusual speed is appended to the first list and stays there.
    EXPECT_EQ(Model->SpeedItems.last(), QStringLiteral("19200"));
    EXPECT_EQ(Model->SpeedIndex, 3);
    EXPECT_EQ(Model->SpeedDiagItems.size(), 3);
    EXPECT_EQ(Model->FormatItems[Model->FormatIndex], QStringLiteral("ICD, Brelkor"));
    EXPECT_EQ(Model->SwitchMax, 2);
    EXPECT_EQ(Model->SwitchPosition, 2);
    EXPECT_EQ(Model->SwitchText, QStringLiteral("2"));
    EXPECT_EQ(Model->MinHit.Value, 20);
    Model->StoreControls();
    EXPECT_EQ(S().ComPort.Speed, 19200);
    EXPECT_EQ(S().Log.Format, 1);
    EXPECT_EQ(S().Study.O2CountSwitch, 2);
    EXPECT_EQ(S().Study.MinHit, 20);
    EXPECT_EQ(S().ComPort.TimeOutsRead, 5000);
    EXPECT_EQ(S().ComPort.TimeOutsQuery, 50);
    EXPECT_EQ(S().Study.Twat, -40);
    EXPECT_EQ(S().Study.RpmDrosRadiusRPM, 50);
    EXPECT_EQ(S().Log.MaxCount, 2);
    EXPECT_EQ(S().Debug.DataInterval, 10000);
    EXPECT_EQ(Windows.Calls, QStringList{QStringLiteral("RecalcGridColors 1")});

    S().Log.Format = 0;
    S().ComPort.Speed = 10400;
    ShowAndApply();
    EXPECT_EQ(S().Log.Format, 1);
    EXPECT_EQ(Model->SpeedItems.size(), 4); // kept for the run
    EXPECT_EQ(S().ComPort.Speed, 10400);
}

TEST_F(SettingsTest, TypedSpinTextIsPulledToTheNearestLimit) {
    struct Case {
        const char* text;
        int value;
    };
    for (const Case c :
         {Case{"50", 50}, Case{"  7 ", 7}, Case{"-5", 0}, Case{"1000", 99}, Case{"abc", 0},
          Case{"", 0}, Case{"99999999999999", 99}, Case{"-99999999999999", 0}, Case{"1,5", 0}}) {
        TSpinField f{0, 99, 1, 10};
        f.Type(QLatin1String(c.text));
        EXPECT_EQ(f.Value, c.value) << c.text;
    }
    TSpinField twat{-40, 120, 10, 0};
    twat.Type(QStringLiteral("x"));
    EXPECT_EQ(twat.Value, -40);
}

TEST_F(SettingsTest, TrackBarFollowsTheControlledCycles) {
    Model->LoadControls();
    Model->SetO2CycleCount(20);
    Model->SetSwitchPosition(19);
    EXPECT_EQ(Model->SwitchText, QStringLiteral("19"));
    Model->SetO2CycleCount(5); // the position moves down to the new maximum
    EXPECT_EQ(Model->SwitchMax, 4);
    EXPECT_EQ(Model->SwitchPosition, 4);
    EXPECT_EQ(Model->SwitchText, QStringLiteral("4"));
    Model->SetO2CycleCount(1); // below the field's minimum
    EXPECT_EQ(Model->O2CycleCount.Value, 2);
    EXPECT_EQ(Model->SwitchPosition, 1);
    Model->SetSwitchPosition(-3);
    EXPECT_EQ(Model->SwitchPosition, 0);
    Model->StoreControls();
    EXPECT_EQ(S().Study.O2CycleCount, 2);
    EXPECT_EQ(S().Study.O2CountSwitch, 0);
}

TEST_F(SettingsTest, ColumnListKeepsTheAlwaysWrittenColumns) {
    S().Log.ExportedValues.fill(false);
    Model->LoadControls();
    std::vector<int> locked;
    for (int i = 0; i < 49; ++i) {
        const TColumnItem& item = Model->Columns[static_cast<size_t>(i)];
        EXPECT_EQ(item.Caption, LogColumnCaption(i));
        EXPECT_EQ(item.Checked, !item.Enabled) << i;
        if (!item.Enabled) locked.push_back(i);
    }
    EXPECT_EQ(locked, (std::vector<int>{1, 4, 18, 19, 20, 27, 28, 30, 47}));

    Model->SetSelectAll(true);
    for (const TColumnItem& item : Model->Columns)
        EXPECT_TRUE(item.Checked);
    Model->SetSelectAll(false);
    Model->SetColumnChecked(4, false); // disabled: no effect
    Model->SetColumnChecked(5, true);
    Model->StoreControls();
    EXPECT_FALSE(S().Log.IsDefault);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(S().Log.ExportedValues[static_cast<size_t>(i)],
                  i == 5 || std::find(locked.begin(), locked.end(), i) != locked.end())
            << i;
    // The box is not loaded from the settings and keeps its state.
    Model->SetSelectAll(true);
    Model->LoadControls();
    EXPECT_TRUE(Model->SelectAll);
}

TEST_F(SettingsTest, FoldersGoneOrChosen) {
    QTemporaryDir gone;
    const QString deleted = gone.filePath(QStringLiteral("logs"));
    QDir().mkpath(deleted);
    S().Pathes.LogDir = IncludeTrailing(deleted);
    Model->LoadControls();
    QDir(deleted).removeRecursively();
    Model->StoreControls();
    EXPECT_EQ(S().Pathes.LogDir, IncludeTrailing(QDir::toNativeSeparators(QDir::currentPath())));
    EXPECT_EQ(S().Pathes.SessionDir, SessionDir); // existing: kept, separator and all

    // "..." takes a folder for the shown text only; applying adds the separator.
    const QString chosen = Home.filePath(QStringLiteral("other logs"));
    QDir().mkpath(chosen);
    Model->LoadControls();
    Windows.FolderAnswers = {chosen};
    EXPECT_TRUE(Model->BrowseLogDir());
    EXPECT_EQ(Windows.FolderTitles.last(), QStringLiteral("Укажите папку для хранения лог файлов"));
    EXPECT_EQ(Model->LogDirText, QDir::toNativeSeparators(chosen));
    EXPECT_NE(S().Pathes.LogDir, IncludeTrailing(chosen));
    EXPECT_FALSE(Model->BrowseSessionDir()); // cancelled
    EXPECT_EQ(Windows.FolderTitles.last(),
              QStringLiteral("Укажите папку для хранения файлов сессий"));
    Model->StoreControls();
    EXPECT_EQ(S().Pathes.LogDir, IncludeTrailing(QDir::toNativeSeparators(chosen)));
    EXPECT_EQ(S().Pathes.SessionDir, SessionDir);
}

TEST_F(SettingsTest, UnpackerButtonOpensAtTheCurrentProgram) {
    S().CtpImport.UnpackerProg = Home.filePath(QStringLiteral("additional/Enigma.exe"));
    Model->LoadControls();
    EXPECT_FALSE(Model->BrowseUnpacker());
    const TFileDialogRequest& d = Windows.Dialogs.back();
    EXPECT_EQ(d.FileName, QStringLiteral("Enigma.exe"));
    EXPECT_EQ(d.InitialDir, Home.filePath(QStringLiteral("additional")));
    EXPECT_TRUE(d.FileMustExist);
    EXPECT_TRUE(d.Filter.contains(QStringLiteral("Приложение (*.exe)")));
    EXPECT_TRUE(d.Filter.contains(QStringLiteral("Все файлы (*)")));
    Windows.OpenAnswers = {QStringLiteral("/usr/bin/unpack")};
    EXPECT_TRUE(Model->BrowseUnpacker());
    Model->StoreControls();
    EXPECT_EQ(S().CtpImport.UnpackerProg, QDir::toNativeSeparators("/usr/bin/unpack"));
}

TEST_F(SettingsTest, CancelAfterApplyKeepsWhatWasApplied) {
    Model->LoadControls();
    Model->MinHit.Load(9);
    Model->TryUnpack = false;
    Model->StoreControls(); // "Применить"
    Model->MinHit.Load(12);
    Model->TryUnpack = true; // then "Отмена": nothing stored
    EXPECT_EQ(S().Study.MinHit, 9);
    EXPECT_FALSE(S().CtpImport.TryUnpack);
    Model->LoadControls(); // the next showing shows what was applied
    EXPECT_EQ(Model->MinHit.Value, 9);
    EXPECT_FALSE(Model->TryUnpack);
}

// Index of the entry with this text; -1 when there is none.
static int EntryAt(const std::vector<TPortEntry>& Items, const QString& Text) {
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Text == Text) return static_cast<int>(i);
    return -1;
}

TEST_F(SettingsTest, PortListNumbersFoundPortsAndTypedDevices) {
    Model->SetFoundPorts({Found(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")),
                          Found(QStringLiteral("/dev/ttyACM0"))});
    S().ComPort.Port = 3;
    Model->LoadControls();
#ifdef Q_OS_WIN
    // The documented list in full, then what was found.
    ASSERT_EQ(Model->PortItems.size(), 12u);
    EXPECT_EQ(Model->PortItems[0].Text, QStringLiteral("COM 1"));
    EXPECT_EQ(Model->PortItems[9].Text, QStringLiteral("COM 10"));
    EXPECT_EQ(Model->PortIndex, 2);
    const QString com3 = QStringLiteral("COM 3"), com5 = QStringLiteral("COM 5");
#else
    // No "COM n" whose device is not there: only the one the settings name, with its device.
    const QString com3 = QStringLiteral("COM 3 — /dev/ttyS2");
    const QString com5 = QStringLiteral("COM 5 — /dev/ttyS4");
    EXPECT_EQ(Model->PortItems.size(), 3u);
    EXPECT_EQ(Model->PortIndex, EntryAt(Model->PortItems, com3));
#endif
    const int usb = EntryAt(Model->PortItems, QStringLiteral("/dev/ttyUSB0 — FT232R USB UART"));
    const int acm = EntryAt(Model->PortItems, QStringLiteral("/dev/ttyACM0"));
    ASSERT_GE(usb, 0);
    ASSERT_EQ(acm, usb + 1);
    EXPECT_EQ(Model->PortItems[static_cast<size_t>(Model->PortIndex)].Text, com3);

    // A found port: stored as the device, the number stays as it was.
    Model->PortIndex = usb;
    Model->StoreControls();
    EXPECT_EQ(S().ComPort.Device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(S().ComPort.Port, 3);
    EXPECT_EQ(S().PortDeviceName(), QStringLiteral("/dev/ttyUSB0"));

    // A typed path that does not exist: kept, with a note for the window.
    Model->LoadControls();
    EXPECT_EQ(Model->PortIndex, usb);
    const size_t before = Model->PortItems.size();
    EXPECT_EQ(Model->SetPortText(QStringLiteral(" /dev/no-such-adapter ")),
              static_cast<int>(before));
    EXPECT_TRUE(Model->PortProblem().contains(QStringLiteral("/dev/no-such-adapter")));
    Model->StoreControls();
    EXPECT_EQ(S().ComPort.Device, QStringLiteral("/dev/no-such-adapter"));
    // Shown again although no one reports it.
    Model->LoadControls();
    EXPECT_EQ(Model->PortItems[static_cast<size_t>(Model->PortIndex)].Device,
              QStringLiteral("/dev/no-such-adapter"));

    // Typed numbers and empty text.
    EXPECT_EQ(Model->SetPortText(QString()), Model->PortIndex);
    const int typed = Model->SetPortText(QStringLiteral("com5"));
    EXPECT_EQ(Model->PortItems[static_cast<size_t>(typed)].Text, com5);
#ifndef Q_OS_WIN
    if (!QFileInfo::exists(QStringLiteral("/dev/ttyS4"))) {
        EXPECT_TRUE(Model->PortProblem().contains(QStringLiteral("/dev/ttyS4")));
    }
#endif
    Model->StoreControls();
    EXPECT_EQ(S().ComPort.Port, 5);
    EXPECT_TRUE(S().ComPort.Device.isEmpty()); // the number decides again
    EXPECT_EQ(Model->SetPortText(QStringLiteral("/dev/ttyACM0")), acm);
}

// The devices a user can tell apart: USB adapters first with what the system knows of them,
// legacy ports without hardware left out unless the settings name one, and a by-id link shown
// as the device it leads to while its own path is stored.
TEST_F(SettingsTest, PortListShowsAdaptersFirstAndHidesEmptyLegacyPorts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyUSB7"));
    const QString byId = dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00"));
    {
        QFile f(device);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(device, byId));

    TPortInfo legacy = Found(QStringLiteral("/dev/ttyS5"));
    legacy.NoHardware = true;
    const TPortInfo board = Found(QStringLiteral("/dev/ttyS0"), QStringLiteral("16550A"));
    const TPortInfo ftdi = Found(device, QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                                 QStringLiteral("A50285BI"), 0x0403, 0x6001);
    const TPortInfo arduino = Found(QStringLiteral("/dev/ttyACM0"), {}, {}, {}, 0x2341, 0x43);
    Model->SetFoundPorts({legacy, board, ftdi, arduino});
    Model->LoadControls();
    QStringList found;
    const size_t first = Model->PortItems.size() - 3;
    for (size_t i = first; i < Model->PortItems.size(); ++i)
        found << Model->PortItems[i].Text;
    // A legacy port with hardware shows its number beside the device.
    EXPECT_EQ(found, (QStringList{device + " — FT232R USB UART (FTDI, 0403:6001, № A50285BI)",
                                  "/dev/ttyACM0 (2341:0043)", "COM 1 — /dev/ttyS0 — 16550A"}));

    // Chosen from the list: the device path is stored.
    Model->PortIndex = static_cast<int>(first);
    Model->StoreControls();
    EXPECT_EQ(S().ComPort.Device, device);

    // Typed by hand as its stable link: shown with the device's facts, stored as typed.
    const int typed = Model->SetPortText(byId);
    EXPECT_EQ(Model->PortItems[static_cast<size_t>(typed)].Text,
              byId + " — FT232R USB UART (FTDI, 0403:6001, № A50285BI)");
    Model->StoreControls();
    EXPECT_EQ(S().ComPort.Device, byId);
    // A typed path with blanks is kept whole.
    const QString blanks = QStringLiteral("/dev/serial/by-id/usb-KKL Adapter-if00-port0");
    Model->SetPortText(QStringLiteral("  ") + blanks + QStringLiteral(" "));
    Model->StoreControls();
    EXPECT_EQ(S().ComPort.Device, blanks);

    // A legacy port the settings name stays offered and selected.
    S().ComPort.Device = QStringLiteral("/dev/ttyS5");
    Model->LoadControls();
    ASSERT_GE(Model->PortIndex, 0);
    EXPECT_EQ(Model->PortItems[static_cast<size_t>(Model->PortIndex)].Device,
              QStringLiteral("/dev/ttyS5"));
    EXPECT_EQ(Model->PortItems[static_cast<size_t>(Model->PortIndex)].Text,
              QStringLiteral("COM 6 — /dev/ttyS5"));
    EXPECT_EQ(Model->PortItems.size(), first + 4);
}

TEST_F(SettingsTest, PortOutsideTheListIsKeptOrLeftUnselected) {
    S().ComPort.Port = 15;
    ShowAndApply();
    EXPECT_TRUE(Model->PortItems[static_cast<size_t>(Model->PortIndex)].Text.startsWith(
        QStringLiteral("COM 15")));
    EXPECT_EQ(S().ComPort.Port, 15);
    S().ComPort.Port = 0;
    ShowAndApply();
    EXPECT_EQ(Model->PortIndex, -1);
    EXPECT_EQ(S().ComPort.Port, 0);
    EXPECT_FALSE(Model->PortProblem().isEmpty());
}

TEST_F(SettingsTest, PagesDebugFromStartAndThreeHiddenWhileDiagnosticsRun) {
    EXPECT_FALSE(Model->PageVisible(TSettingsPage::Debug));
    S().Debug.Enabled = true; // takes effect at the next start
    EXPECT_FALSE(Model->PageVisible(TSettingsPage::Debug));
    EXPECT_TRUE(TSettingsModel(S(), Windows).PageVisible(TSettingsPage::Debug));
    EXPECT_EQ(Model->PageForOptions(), TSettingsPage::ComPort);

    S().ComPort.Port = 4;
    S().Log.MaxCount = 33;
    S().Session.MaxCount = 44;
    const TObjSettings before = S();
    Model->SetDiagnosticRunning(true);
    for (TSettingsPage p : {TSettingsPage::ComPort, TSettingsPage::Logs, TSettingsPage::Sessions})
        EXPECT_FALSE(Model->PageVisible(p));
    EXPECT_TRUE(Model->PageVisible(TSettingsPage::Study));
    EXPECT_TRUE(Model->PageVisible(TSettingsPage::Firmware));
    EXPECT_EQ(Model->PageForOptions(), TSettingsPage::Study);
    // "Ок" still stores the hidden pages' settings, unchanged.
    ShowAndApply();
    EXPECT_EQ(S().ComPort.Port, before.ComPort.Port);
    EXPECT_EQ(S().ComPort.Speed, before.ComPort.Speed);
    EXPECT_EQ(S().Log.MaxCount, 33);
    EXPECT_EQ(S().Session.MaxCount, 44);
    EXPECT_EQ(S().Pathes.LogDir, before.Pathes.LogDir);
    Model->SetDiagnosticRunning(false);
    EXPECT_TRUE(Model->PageVisible(TSettingsPage::Logs));
    EXPECT_EQ(TSettingsModel::PageCaption(TSettingsPage::ComPort), QStringLiteral("COM порт"));
}

// Each documented spin field keeps its setting inside the documented limits, both ways out.
TEST_F(SettingsTest, EverySpinFieldKeepsItsDocumentedLimits) {
    for (const TDocumentedSetting& e : DocumentedSettings()) {
        if (e.Step == 0) continue;
        int32_t& value = *static_cast<int32_t*>(e.Field(S()));
        for (const auto& [written, kept] :
             {std::pair{e.Min - 1000, e.Min}, std::pair{e.Max + 1000, e.Max},
              std::pair{e.Min + e.Step, e.Min + e.Step}}) {
            value = written;
            ShowAndApply();
            EXPECT_EQ(value, kept) << e.Section << '/' << e.Key;
        }
    }
    const auto spins = std::count_if(
        Model->SettingFields().begin(), Model->SettingFields().end(),
        [](const TSettingField& f) { return f.Desc->Control == TSettingControl::Spin; });
    EXPECT_EQ(spins, std::count_if(DocumentedSettings().begin(), DocumentedSettings().end(),
                                   [](const TDocumentedSetting& e) { return e.Step != 0; }));
}
