#include "IniFile.h"
#include "TestSupport.h"
#include "TextCodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(IniFile, ReadsLikeTheProfileFunctions) {
    TIniFile ini;
    ini.LoadFromText(QStringLiteral("garbage line\r\n"
                                    "[ComPort]\r\n"
                                    "  Speed = 38400 \r\n"
                                    "Port=0x0A\r\n"
                                    "Hex=$1F\r\n"
                                    "Bad=abc\r\n"
                                    "Name=\"  quoted  \"\r\n"
                                    "Half=\"open\r\n"
                                    "[comport]\r\n"
                                    "Speed=1\r\n"
                                    "[Other]\r\n"
                                    "=novalue\r\n"
                                    "Big=99999999999\r\n"));
    EXPECT_EQ(ini.ReadInteger("COMPORT", "speed", 0), 38400); // first section of that name wins
    EXPECT_EQ(ini.ReadInteger("ComPort", "Port", 1), 10);
    EXPECT_EQ(ini.ReadInteger("ComPort", "Hex", 1), 31);
    EXPECT_EQ(ini.ReadInteger("ComPort", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("ComPort", "Missing", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Other", "Big", 7), 7);
    EXPECT_EQ(ini.ReadString("ComPort", "Name", ""), QStringLiteral("  quoted  "));
    EXPECT_EQ(ini.ReadString("ComPort", "Half", ""), QStringLiteral("\"open"));
    EXPECT_TRUE(ini.ReadBool("ComPort", "Port", false));
    EXPECT_EQ(ini.SectionNames(), (QStringList{"ComPort", "comport", "Other"}));
    EXPECT_EQ(ini.KeyNames("other"), QStringList{"Big"});
}

TEST(IniFile, IntegerTexts) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {{"10", true, 10},
                 {"-5", true, -5},
                 {"+7", true, 7},
                 {"0x0A", true, 10},
                 {"$ff", true, 255},
                 {"0xFFFFFFFF", true, -1},
                 {"2147483647", true, INT32_MAX},
                 {"-2147483648", true, INT32_MIN},
                 {"2147483648", false, 0},
                 {"1.5", false, 0},
                 {"", false, 0},
                 {"0x", false, 0},
                 {"12abc", false, 0},
                 {"١٢", false, 0}};
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TIniFile::ParseInteger(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(IniFile, WritesInPlaceAndKeepsEverythingElse) {
    TIniFile ini;
    ini.LoadFromText(QStringLiteral("; a comment\r\n"
                                    "[A]\r\n"
                                    "x=1\r\n"
                                    "junk without equals\r\n"
                                    "y=2\r\n"
                                    "\r\n"
                                    "[B]\r\n"
                                    "z=3\r\n"));
    ini.WriteString("a", "Y", "20");  // updated in place, with the writer's spelling
    ini.WriteString("A", "new", "n"); // appended after the section's last key
    ini.WriteString("C", "k", "v");   // a new section at the end
    EXPECT_EQ(ini.ToText(), QStringLiteral("; a comment\r\n"
                                           "[A]\r\n"
                                           "x=1\r\n"
                                           "junk without equals\r\n"
                                           "Y=20\r\n"
                                           "new=n\r\n"
                                           "\r\n"
                                           "[B]\r\n"
                                           "z=3\r\n"
                                           "[C]\r\n"
                                           "k=v\r\n"));
    ini.DeleteKey("A", "x");
    ini.EraseSection("b");
    EXPECT_FALSE(ini.KeyExists("A", "x"));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadString("c", "K", ""), QStringLiteral("v"));
}

TEST(IniFile, FileRoundTripInEveryEncoding) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("t.ini"));
    const QString cyr = QStringLiteral("/home/пользователь/логи/");
    const QString greek = QStringLiteral("/home/χρήστης/");

    QByteArray cp1251;
    ASSERT_TRUE(EncodeCp1251(QStringLiteral("[P]\r\nDir=") + cyr + QStringLiteral("\r\n"), cp1251));
    for (const QByteArray& bytes : {cp1251, ("[P]\nDir=" + cyr + "\n").toUtf8(),
                                    "\xEF\xBB\xBF[P]\rDir=" + cyr.toUtf8() + "\r"}) {
        ASSERT_TRUE(WriteBytes(p, bytes));
        TIniFile ini(p);
        EXPECT_TRUE(ini.FileExisted());
        EXPECT_EQ(ini.ReadString("P", "Dir", ""), cyr);
    }

    TIniFile ini(p);
    ini.WriteString("P", "Other", greek);
    ASSERT_TRUE(ini.Save());
    TIniFile back(p);
    EXPECT_EQ(back.ReadString("P", "Dir", ""), cyr);
    EXPECT_EQ(back.ReadString("P", "Other", ""), greek);

    TIniFile missing(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_FALSE(missing.FileExisted());
    EXPECT_TRUE(missing.SectionNames().isEmpty());
    missing.WriteInteger("S", "k", 5);
    QString error;
    EXPECT_FALSE(missing.SaveAs(p + QStringLiteral("/sub.ini"), &error)); // a file as a folder
    EXPECT_FALSE(error.isEmpty());
}

// Found by fuzzing the INI map import: a name with a blank at its end lost the blank on the next
// load. Any one-line value now reads back as written, quotes and blanks included.
TEST(IniFile, EveryOneLineValueReadsBackAsWritten) {
    const QString values[] = {
        QStringLiteral("Поправка циклового наполнения "),
        QStringLiteral(" lead"),
        QStringLiteral("\ttab\t"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("\"\""),
        QStringLiteral("\""),
        QStringLiteral("\" one side"),
        QStringLiteral("a \"middle\" b"),
        QString(),
    };
    TIniFile ini;
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
        ini.WriteString("S", QStringLiteral("k%1").arg(i), values[i]);
    TIniFile back;
    back.LoadFromText(ini.ToText());
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
        EXPECT_EQ(back.ReadString("S", QStringLiteral("k%1").arg(i), "-"), values[i])
            << values[i].toStdString();
    // Plain values are written as they always were.
    EXPECT_EQ(back.ToText(), ini.ToText());
    EXPECT_TRUE(ini.ToText().contains(QStringLiteral("k7=a \"middle\" b\r\n")));
}
