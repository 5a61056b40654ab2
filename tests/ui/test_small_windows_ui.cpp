#include "FlowTestSupport.h"
#include "TestSupport.h"
#include "UFormCtpMap.h"
#include "UFormRT.h"
#include "UFromExport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
constexpr int kPoint = 5 * 16 + 10; // RPM 1380, throttle 37
using SmallWindowsTest = FlowTest;
} // namespace

TEST_F(SmallWindowsTest, PointViewSavesWhatTheRowsSay) {
    for (int i = 0; i < 4; ++i)
        Keep(kPoint, 1380, 37, 300.0f + static_cast<float>(i), 1.0f, static_cast<uint32_t>(i));
    Keep(kPoint, 2400, 37, 300.0f, 1.0f, 9); // far from the point's RPM
    TFRT window(std::make_unique<TPointViewModel>(*State, Windows));
    window.ShowPointView(kPoint, 1380, 37);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.RpmValue->text(), QStringLiteral("1380"));
    EXPECT_EQ(window.DrosValue->text(), QStringLiteral("37%"));
    QTableWidget* t = window.Table;
    ASSERT_EQ(t->rowCount(), 6); // five samples and the empty row
    EXPECT_EQ(t->item(1, 3)->text(), QStringLiteral("301"));
    // The outlier is coloured, the others are not.
    EXPECT_NE(t->item(4, 1)->background().color(), QColor(Qt::white));
    EXPECT_EQ(t->item(0, 1)->background().color(), QColor(Qt::white));

    // A value with the other separator, and a row deleted from the context menu.
    t->item(0, 3)->setText(QStringLiteral("300.5"));
    EXPECT_FALSE(t->item(0, 3)->toolTip().isEmpty());
    t->setCurrentCell(2, 1);
    window.RowMenu->actions().first()->trigger();
    EXPECT_EQ(t->rowCount(), 5);
    EXPECT_EQ(State->GetRtList().GetByNum(kPoint).LogList.size(), 5u); // not before saving

    window.SaveButton->click();
    const TSampleStore& store = State->GetRtList().GetByNum(kPoint).LogList;
    const std::vector<TObjLogItem> kept(store.begin(), store.end());
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].ItemFlowAirCycle, 301.0f);
    EXPECT_EQ(kept[1].ItemFlowAirCycle, 303.0f);
    EXPECT_EQ(kept[2].ItemRPM, 2400);
    EXPECT_EQ(t->rowCount(), 4);
    EXPECT_EQ(Windows.Calls, (QStringList{QStringLiteral("SaveSession"),
                                          QStringLiteral("PointChanged %1").arg(kPoint)}));
}

// A sample kept while the point is shown comes in as a new row; an edit the user made above
// keeps its warning.
TEST_F(SmallWindowsTest, PointViewNewRowsLeaveTheEditsAbove) {
    for (int i = 0; i < 3; ++i)
        Keep(kPoint, 1380, 37, 300.0f + static_cast<float>(i), 1.0f, static_cast<uint32_t>(i));
    TFRT window(std::make_unique<TPointViewModel>(*State, Windows));
    window.ShowPointView(kPoint, 1380, 37);
    QTableWidget* t = window.Table;
    t->item(1, 3)->setText(QStringLiteral("много"));
    const QString warning = t->item(1, 3)->toolTip();
    ASSERT_FALSE(warning.isEmpty());

    Keep(kPoint, 1380, 37, 310.0f, 1.0f, 7);
    window.PointSampleKept(kPoint);
    ASSERT_EQ(t->rowCount(), 5); // four samples and the empty row
    EXPECT_EQ(t->item(1, 3)->text(), QStringLiteral("много"));
    EXPECT_EQ(t->item(1, 3)->toolTip(), warning);
    EXPECT_EQ(t->item(3, 3)->text(), QStringLiteral("310"));
    EXPECT_TRUE(t->item(3, 0)->font().bold());
    EXPECT_TRUE(t->item(4, 3)->text().isEmpty());
}

TEST_F(SmallWindowsTest, ExportWindowStaysOpenWhenTheFileCannotBeWritten) {
    TFExport window(
        [this](IExportView& View) { return std::make_unique<TExportFlow>(*State, View); }, Windows);
    const QStringList& messages = Windows.Messages;
    QString answer = Home.filePath(QStringLiteral("gone/learned.cte"));
    Windows.SaveAnswers = {answer};
    window.show();
    EXPECT_TRUE(window.ChoicePcn->isChecked());
    window.ChoiceBoth->click();
    EXPECT_EQ(window.Flow().Choice, TCteTables::Both);

    window.ExportButton->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("gone")));
    EXPECT_TRUE(window.isVisible());

    answer = Home.filePath(QStringLiteral("learned.cte"));
    Windows.SaveAnswers = {answer};
    window.ExportButton->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(ReadBytes(answer).isEmpty());
    // The choice stays for the next showing.
    window.show();
    EXPECT_TRUE(window.ChoiceBoth->isChecked());
}

TEST_F(SmallWindowsTest, MapChooserListsMapsAndOtherChangesNewMapPath) {
    const QString maps = Home.filePath(QStringLiteral("maps"));
    QDir().mkpath(maps);
    WriteBytes(maps + QStringLiteral("/a.ovm"), "x");
    WriteBytes(maps + QStringLiteral("/B.OVM"), "x"); // extension case counts
    const QString elsewhere = Home.filePath(QStringLiteral("other maps"));
    QDir().mkpath(elsewhere);
    const QString other = elsewhere + QStringLiteral("/m.ovm");
    WriteBytes(other, "x");
    TObjSettings& s = State->GetSettings();
    s.Pathes.NewMapPath = Home.path();

    TFCtpMap window([&s](IMapChooserView& View) { return std::make_unique<TMapChooser>(s, View); },
                    Windows);
    window.show();
    ASSERT_EQ(window.MapList->count(), 1);
    EXPECT_EQ(window.MapList->item(0)->text(), QStringLiteral("a.ovm"));

    // Cancelling the dialog closes the chooser too and changes nothing.
    emit window.OtherLink->linkActivated(QStringLiteral("#"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(s.Pathes.NewMapPath, Home.path());

    window.show();
    Windows.OpenAnswers = {other};
    emit window.OtherLink->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.Chooser().ChosenMapPath, other);
    EXPECT_EQ(s.Pathes.NewMapPath, QDir::toNativeSeparators(elsewhere) + QDir::separator());

    // A double click chooses the selected map; the showing empties the last choice.
    window.show();
    EXPECT_TRUE(window.Chooser().ChosenMapPath.isEmpty());
    window.MapList->setCurrentRow(0);
    window.DoubleClickItem();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(window.Chooser().ChosenMapPath.endsWith(QStringLiteral("a.ovm")));
}

TEST_F(SmallWindowsTest, ExportWindowPreparationBoxesWriteTheSettingsAndCount) {
    for (int k = 0; k < 6; ++k)
        Keep(17, 1000, 5, 150, 1.05f);
    State->GetSettings().Prepare.LimitPercent = 20;
    int changes = 0;
    TFExport window(
        [this](IExportView& View) { return std::make_unique<TExportFlow>(*State, View); }, Windows,
        [&changes] { ++changes; });
    window.show();
    EXPECT_FALSE(window.TrustedOnlyBox->isChecked());
    EXPECT_EQ(window.LimitSpin->value(), 20);
    EXPECT_TRUE(window.CountsLabel->text().contains(QStringLiteral("заполнено 0")));

    window.TrustedOnlyBox->click();
    window.FillBox->click();
    window.FillRadiusSpin->setValue(2);
    const TPrepareOptions& o = State->GetSettings().Prepare;
    EXPECT_TRUE(o.TrustedOnly && o.Fill);
    EXPECT_EQ(o.FillRadius, 2);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(window.CountsLabel->text(), window.Flow().CountsText());
    EXPECT_TRUE(window.CountsLabel->text().contains(QStringLiteral("заполнено 15")));
    // The spin boxes hold the ranges the export accepts.
    window.FillRadiusSpin->setValue(7);
    window.LimitSpin->setValue(0);
    EXPECT_EQ(o.FillRadius, 3);
    EXPECT_EQ(o.LimitPercent, 1);
}
