// The settings table against the documented keys: each key once, with its member, default and
// the settings window's limits; a full config.ini reads into the right members and is written
// back byte for byte.
#include "DocumentedSettings.h"
#include "IniFile.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "USettingsTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {
class SettingsTable : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("ORVALIS_HOME", home.path().toUtf8());
        app = QDir(home.path()).absolutePath() + u'/';
        path = app + QStringLiteral("config.ini");
    }
    void TearDown() override { qunsetenv("ORVALIS_HOME"); }

    QTemporaryDir home;
    QString app;
    QString path;
};

QString Name(const char* Section, const char* Key) {
    return QLatin1String(Section) + u'/' + QLatin1String(Key);
}
} // namespace

TEST_F(SettingsTable, HoldsEveryDocumentedKeyOnceWithItsMemberAndLimits) {
    TObjSettings s(path, false);
    std::set<QString> keys;
    for (const TSettingDesc& d : ::SettingsTable())
        EXPECT_TRUE(keys.insert(Name(d.Section, d.Key)).second) << d.Key << " twice";
    EXPECT_EQ(keys.size(), DocumentedSettings().size());

    for (const TDocumentedSetting& e : DocumentedSettings()) {
        const QString name = Name(e.Section, e.Key);
        const TSettingDesc* d = FindSetting(s, e.Field(s));
        ASSERT_NE(d, nullptr) << qPrintable(name) << ": its member is in no row";
        EXPECT_EQ(Name(d->Section, d->Key), name) << "the member of another key";
        if (e.Step == 0) {
            EXPECT_NE(d->Control, TSettingControl::Spin) << qPrintable(name);
            continue;
        }
        EXPECT_EQ(d->Control, TSettingControl::Spin) << qPrintable(name);
        EXPECT_EQ(d->Min, e.Min) << qPrintable(name);
        EXPECT_EQ(d->Max, e.Max) << qPrintable(name);
        EXPECT_EQ(d->Step, e.Step) << qPrintable(name);
    }
}

TEST_F(SettingsTable, FirstSaveWritesEveryDefaultInTheDocumentedOrder) {
    QDir(app).mkdir(QStringLiteral("maps"));
    TObjSettings s(path, true, QRect(10, 20, 800, 600));
    ASSERT_TRUE(s.ConfigSave());

    const std::map<QString, QString> computed = {
        {QStringLiteral("Form.PositionX"), QStringLiteral("10")},
        {QStringLiteral("Form.PositionY"), QStringLiteral("20")},
        {QStringLiteral("Form.Width"), QStringLiteral("800")},
        {QStringLiteral("Form.Height"), QStringLiteral("600")},
        {QStringLiteral("NewMapPath"), app + QStringLiteral("maps/")},
        {QStringLiteral("UnpackerProg"), app + QStringLiteral("additional/Enigma.exe")}};
    QStringList expected;
    QString section;
    for (const TDocumentedSetting& e : DocumentedSettings()) {
        if (section != QLatin1String(e.Section)) {
            section = QLatin1String(e.Section);
            expected << u'[' + section + u']';
        }
        const QString key = QLatin1String(e.Key);
        if (e.Type == 'c') {
            for (int i = 0; i < 49; ++i)
                expected << key + u'.' + QString::number(i) + u'=' + QLatin1String(e.Default);
            continue;
        }
        const QString value = e.Default             ? QString::fromLatin1(e.Default)
                              : computed.count(key) ? computed.at(key)
                                                    : app; // the other folders
        expected << key + u'=' + value;
    }
    QString text;
    ASSERT_TRUE(ReadTextFile(path, text));
    EXPECT_EQ(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), expected);
}

// Every key with a value of its own that is no default: each lands in its member, and the
// file is written back unchanged, unknown sections, keys and comments included.
TEST_F(SettingsTable, FullConfigReadsIntoEveryMemberAndSavesBackByteForByte) {
    const QString logs = app + QStringLiteral("журналы/");
    const QString sessions = app + QStringLiteral("сессии/");
    QDir().mkpath(logs);
    QDir().mkpath(sessions);

    QStringList lines{QStringLiteral("; written by hand"), QStringLiteral("[Mine]"),
                      QStringLiteral("keep=me")};
    std::map<QString, QString> values; // Section/Key: the value written
    QString section;
    int n = 0;
    for (const TDocumentedSetting& e : DocumentedSettings()) {
        if (section != QLatin1String(e.Section)) {
            section = QLatin1String(e.Section);
            lines << u'[' + section + u']';
            if (section == QLatin1String("ComPort")) lines << QStringLiteral("Extra=1");
        }
        const QString key = QLatin1String(e.Key);
        QString value;
        switch (e.Type) {
        case 'i':
            value = QString::number(1000 + 7 * n++);
            break;
        case 'b':
            value = QLatin1String(e.Default) == QLatin1String("1") ? QStringLiteral("0")
                                                                   : QStringLiteral("1");
            break;
        case 'd':
            value = QStringLiteral("0");
            break;
        case 't':
            value = QStringLiteral("текст ") + QString::number(n++);
            break;
        case 'f':
            value = key == QLatin1String("LogDir")       ? logs
                    : key == QLatin1String("SessionDir") ? sessions
                                                         : app + key + u'/';
            break;
        case 'c':
            for (int i = 0; i < 49; ++i)
                lines << key + u'.' + QString::number(i) + u'=' + QString::number(i % 3 == 0);
            continue;
        }
        values[Name(e.Section, e.Key)] = value;
        lines << key + u'=' + value;
    }
    QByteArray bytes;
    ASSERT_TRUE(EncodeCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), bytes));
    ASSERT_TRUE(WriteBytes(path, bytes));

    TObjSettings s(path, true);
    for (const TDocumentedSetting& e : DocumentedSettings()) {
        const QString name = Name(e.Section, e.Key);
        void* field = e.Field(s);
        switch (e.Type) {
        case 'i':
            EXPECT_EQ(QString::number(*static_cast<int32_t*>(field)), values[name])
                << qPrintable(name);
            break;
        case 'b':
        case 'd':
            EXPECT_EQ(QString::number(*static_cast<bool*>(field)), values[name])
                << qPrintable(name);
            break;
        case 't':
        case 'f':
            EXPECT_EQ(*static_cast<QString*>(field), values[name]) << qPrintable(name);
            break;
        case 'c':
            for (int i = 0; i < 49; ++i)
                EXPECT_EQ(s.Log.ExportedValues[static_cast<size_t>(i)], i % 3 == 0) << i;
            break;
        }
    }

    ASSERT_TRUE(s.ConfigSave());
    EXPECT_EQ(ReadBytes(path), bytes);
}
