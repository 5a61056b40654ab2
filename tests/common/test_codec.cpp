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
