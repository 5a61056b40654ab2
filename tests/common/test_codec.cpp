#include "TestSupport.h"
#include "TextCodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextCodec, ReadsBomUtf8AndWindows1251) {
    const QString word = QStringLiteral("Обороты");
    QByteArray cp1251;
    ASSERT_TRUE(EncodeCp1251(word, cp1251));
    EXPECT_EQ(cp1251.size(), word.size());
    EXPECT_EQ(static_cast<unsigned char>(cp1251[0]), 0xCE); // О

    EXPECT_EQ(DecodeText(cp1251), word);
    EXPECT_EQ(DecodeText(word.toUtf8()), word);
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" + word.toUtf8()), word);
    QByteArray utf16le("\xFF\xFE");
    for (QChar c : word) {
        utf16le.append(static_cast<char>(c.unicode() & 0xFF));
        utf16le.append(static_cast<char>(c.unicode() >> 8));
    }
    EXPECT_EQ(DecodeText(utf16le), word);
    EXPECT_EQ(DecodeText("plain"), QStringLiteral("plain"));
}

// Anything that is not complete, valid UTF-8 is Windows-1251, down to its last byte: a text
// ending inside a multi-byte sequence once decoded without that end.
TEST(TextCodec, IncompleteOrInvalidUtf8IsWindows1251) {
    const struct {
        const char* Bytes;
        QString Expected;
    } cases[] = {
        {"\xCE", QStringLiteral("О")},
        {"Name=\xC4", QStringLiteral("Name=Д")},
        {"[Global]\r\nName=\xC4\xE0", QStringLiteral("[Global]\r\nName=Да")},
        {"\xD0\x94\xD0", QStringLiteral("Р”Р")},      // UTF-8 "Д", then a cut-off lead
        {"a\xE2\x82", QStringLiteral("aв\u201A")},    // a three-byte sequence cut short
        {"\xC0\xAE", QStringLiteral("А\u00AE")},      // an overlong form
        {"\xED\xA0\x80", QStringLiteral("н\u00A0Ђ")}, // a surrogate
        {"\xD0\x94\xD0\xB0", QStringLiteral("Да")},   // complete UTF-8 stays UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeText(QByteArray(c.Bytes)), c.Expected) << c.Bytes;
    // With a UTF-16 BOM an odd last byte shows as a replacement character, not as nothing
    // (nor, as fuzzing found, as a whole character of its own).
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFEO\0K", 5)), QStringLiteral("O\uFFFD"));
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE\x21\x04\x04", 5)), QStringLiteral("С\uFFFD"));
    EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF\x04\x21\x04", 5)), QStringLiteral("С\uFFFD"));
    // A UTF-8 text behind its BOM keeps a cut-off end as a replacement character, and a second
    // BOM as the character it is (fuzzing found it dropped, so it never read back).
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF"
                                    "ab\xD0")),
              QStringLiteral("ab\uFFFD"));
    const QString zwnbsp = QStringLiteral("\uFEFFa");
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                    "a")),
              zwnbsp);
    EXPECT_EQ(DecodeText(EncodeText(zwnbsp)), zwnbsp);
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE\xFF\xFE"
                                    "a\0",
                                    6)),
              zwnbsp);
}

// Found by fuzzing: "СЄ" in Windows-1251 is D1 AA, which is valid UTF-8 for another letter.
// Such a text is written as UTF-8 with a BOM, so what is written reads back the same.
TEST(TextCodec, TextWhoseWindows1251BytesLookLikeUtf8IsWrittenAsUtf8) {
    // Found by the long run: "юя" in Windows-1251 is FE FF, the UTF-16 BOM.
    for (const QString& text :
         {QStringLiteral("СЄ"), QStringLiteral("Т°"), QStringLiteral("ab Т°"), QStringLiteral("юя"),
          QStringLiteral("яю text"), QStringLiteral("п»ї[Global]")}) {
        bool utf8 = false;
        const QByteArray bytes = EncodeText(text, &utf8);
        EXPECT_TRUE(utf8) << text.toStdString();
        EXPECT_EQ(DecodeText(bytes), text) << text.toStdString();
    }
    bool utf8 = true;
    EXPECT_EQ(EncodeText(QStringLiteral("Температура Т°"), &utf8).size(), 14);
    EXPECT_FALSE(utf8);
}

TEST(TextCodec, FilesEndingInACyrillicLetterReadWhole) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("config.ini"));
    ASSERT_TRUE(WriteBytes(p, QByteArray("[Session]\r\nLastName=\xD1\xE5\xF1\xF1\xE8\xFF")));
    QString text;
    ASSERT_TRUE(ReadTextFile(p, text));
    EXPECT_EQ(text, QStringLiteral("[Session]\r\nLastName=Сессия"));
}

TEST(TextCodec, Windows1251RoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    QByteArray back;
    ASSERT_TRUE(EncodeCp1251(DecodeCp1251(all), back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(DecodeCp1251(QByteArray("\xB9\xA8\xB8")), QStringLiteral("№Ёё"));
}

TEST(TextCodec, WritesUtf8WithBomOnlyWhenWindows1251CannotHoldTheText) {
    bool utf8 = true;
    EXPECT_EQ(EncodeText(QStringLiteral("Сессия"), &utf8).size(), 6);
    EXPECT_FALSE(utf8);
    const QString greek = QStringLiteral("Сессия αβγ");
    const QByteArray bytes = EncodeText(greek, &utf8);
    EXPECT_TRUE(utf8);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(DecodeText(bytes), greek);
}

TEST(TextCodec, SplitLinesTakesEveryLineEnd) {
    EXPECT_EQ(SplitLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines(QStringLiteral("a\r\n\r\nb\r\n")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(SplitLines(QString()).isEmpty());
    EXPECT_EQ(JoinLinesCrLf({"a", "b"}), QStringLiteral("a\r\nb\r\n"));
}

TEST(TextCodec, AtomicWriteReplacesWholeFile) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("f.txt"));
    ASSERT_TRUE(WriteTextFileAtomic(p, QStringLiteral("первый\r\n")));
    ASSERT_TRUE(WriteTextFileAtomic(p, QStringLiteral("второй\r\n")));
    QString text;
    ASSERT_TRUE(ReadTextFile(p, text));
    EXPECT_EQ(text, QStringLiteral("второй\r\n"));
    QString error;
    EXPECT_FALSE(
        WriteTextFileAtomic(p + QStringLiteral("/under-a-file"), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}
