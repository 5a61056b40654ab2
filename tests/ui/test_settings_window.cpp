#include "FlowTestSupport.h"
#include "UFormSettings.h"
#include "USpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

namespace {
// Typing into a field as a user does, then leaving it.
void TypeAndLeave(TSpinEdit* Spin, const QString& Text) {
    Spin->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(Spin, &erase);
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(Spin, &press);
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Spin, &out);
}

class SettingsWindowTest : public FlowTest {
protected:
    std::unique_ptr<TFSettings> Window;
    int Recalcs = 0;

    TObjSettings& Settings() { return State->GetSettings(); }
    void Make(bool Running = false) {
        Window = std::make_unique<TFSettings>(
            [this, Running](ISettingsView& View) {
                auto model = std::make_unique<TSettingsModel>(Settings(), View);
                model->SetDiagnosticRunning(Running);
                return model;
            },
            [this](bool) { ++Recalcs; }, Windows);
    }
};
} // namespace

TEST_F(SettingsWindowTest, LoadAndStoreThroughTheWidgets) {
    TObjSettings& s = Settings();
    s.ComPort.Speed = 19200;
    s.Log.Format = 3;
    s.Study.O2CycleCount = 3;
    s.Study.O2CountSwitch = 5;
    s.Study.MinHit = 50;
    s.Study.Twat = 80;
    s.Log.ExportedValues.fill(true);
    Make();
    Window->show();

    // What the file holds, as the widgets show it.
    EXPECT_EQ(Window->Speed->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(Window->Format->currentText(), QStringLiteral("ICD, Brelkor"));
    EXPECT_EQ(Window->Switch->maximum(), 2);
    EXPECT_EQ(Window->Switch->value(), 2);
    EXPECT_EQ(Window->SwitchBox->text(), QStringLiteral("2"));
    EXPECT_EQ(Window->MinHit->value(), 20);
    ASSERT_EQ(Window->ColumnList->count(), 49);

    // Edits: more cycles widen the bar; a typed value beyond the range is pulled to the limit
    // and text that is no number counts as the minimum; a typed device path is a port.
    Window->O2CycleCount->setValue(6);
    EXPECT_EQ(Window->Switch->maximum(), 5);
    Window->Switch->setValue(4);
    EXPECT_EQ(Window->SwitchBox->text(), QStringLiteral("4"));
    TypeAndLeave(Window->Twat, QStringLiteral("500"));
    EXPECT_EQ(Window->Twat->value(), 120);
    TypeAndLeave(Window->TimeOutsRead, QString());
    const QString device = Home.filePath(QStringLiteral("no-such-adapter"));
    Window->Port->lineEdit()->setText(device);
    Window->ColumnList->item(0)->setCheckState(Qt::Unchecked); // "Time", not always written
    Window->ApplyButton->click();

    EXPECT_EQ(s.ComPort.Speed, 19200);
    EXPECT_EQ(s.Log.Format, 1);
    EXPECT_EQ(s.Study.O2CycleCount, 6);
    EXPECT_EQ(s.Study.O2CountSwitch, 4);
    EXPECT_EQ(s.Study.MinHit, 20);
    EXPECT_EQ(s.Study.Twat, 120);
    EXPECT_EQ(s.ComPort.TimeOutsRead, 100);
    EXPECT_EQ(s.ComPort.Device, device);
    EXPECT_FALSE(s.Log.ExportedValues[0]);
    EXPECT_FALSE(s.Log.IsDefault);
    EXPECT_EQ(Recalcs, 1);
    // The adapter is stored all the same, with a note that it is not there now.
    EXPECT_FALSE(Window->PortNote->isHidden());
    EXPECT_TRUE(Window->PortNote->text().contains(device));

    // "Выделить все" off leaves the always-written columns checked.
    Window->SelectAll->setChecked(true);
    Window->SelectAll->setChecked(false);
    for (int i = 0; i < 49; ++i) {
        const QListWidgetItem* item = Window->ColumnList->item(i);
        EXPECT_EQ(item->checkState() == Qt::Checked, !(item->flags() & Qt::ItemIsEnabled)) << i;
    }

    // "Отмена" after "Применить" keeps what was applied.
    Window->MinHit->setValue(7);
    Window->CancelButton->click();
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(s.Study.MinHit, 20);
    EXPECT_EQ(Recalcs, 1);
}

TEST_F(SettingsWindowTest, PagesWhileDiagnosticsRun) {
    TObjSettings& s = Settings();
    s.ComPort.Port = 7;
    s.ComPort.TimeOutsRead = 700;
    s.Session.MaxCount = 33;
    Make();
    EXPECT_FALSE(Window->PageShown(TSettingsPage::Debug)); // Debug/Enabled off at creation

    Window->SetDiagnosticRunning(true);
    for (TSettingsPage p : {TSettingsPage::ComPort, TSettingsPage::Logs, TSettingsPage::Sessions})
        EXPECT_FALSE(Window->PageShown(p));
    EXPECT_TRUE(Window->PageShown(TSettingsPage::Study));
    EXPECT_TRUE(Window->PageShown(TSettingsPage::Firmware));
    EXPECT_EQ(Window->Model().PageForOptions(), TSettingsPage::Study);

    // "Ок" stores the hidden pages' settings unchanged.
    Window->SelectPage(TSettingsPage::Study);
    Window->show();
    Window->OkButton->click();
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(s.ComPort.Port, 7);
    EXPECT_TRUE(s.ComPort.Device.isEmpty());
    EXPECT_EQ(s.ComPort.TimeOutsRead, 700);
    EXPECT_EQ(s.Session.MaxCount, 33);

    Window->SetDiagnosticRunning(false);
    EXPECT_TRUE(Window->PageShown(TSettingsPage::ComPort));

    // The debug page follows the setting as it was when the window was made.
    s.Debug.Enabled = true;
    EXPECT_FALSE(Window->PageShown(TSettingsPage::Debug));
    Make();
    EXPECT_TRUE(Window->PageShown(TSettingsPage::Debug));
}

// The window's spin fields and check boxes come from the settings table: each sits on the page
// the table names and shows its own setting, not a neighbour's.
TEST_F(SettingsWindowTest, EveryFieldOfTheTableShowsItsSettingOnItsPage) {
    TObjSettings& s = Settings();
    s.Debug.Enabled = true;
    std::vector<std::pair<const TSettingDesc*, int>> shown;
    int i = 0;
    for (const TSettingDesc& d : SettingsTable()) {
        const TSettingRef field = d.Field(s);
        if (d.Control == TSettingControl::Spin) {
            *std::get<int32_t*>(field) = d.Max - d.Step * (i % 3);
            shown.emplace_back(&d, *std::get<int32_t*>(field));
        } else if (d.Control == TSettingControl::Check) {
            *std::get<bool*>(field) = i % 2 == 0;
            shown.emplace_back(&d, i % 2 == 0);
        } else {
            continue;
        }
        ++i;
    }
    Make();
    Window->show();
    for (const auto& [d, value] : shown) {
        QWidget* w = Window->FieldWidget(*d);
        ASSERT_NE(w, nullptr) << d->Key;
        EXPECT_TRUE(Window->PageWidget(d->Page)->isAncestorOf(w)) << d->Key;
        if (auto* spin = qobject_cast<TSpinEdit*>(w))
            EXPECT_EQ(spin->value(), value) << d->Key;
        else
            EXPECT_EQ(qobject_cast<QCheckBox*>(w)->isChecked(), value != 0) << d->Key;
    }
    EXPECT_EQ(shown.size(), 22u);
}
