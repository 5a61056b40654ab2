#include "ForeignFixture.h"

#include "TestSupport.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

QString ForeignFixturePath() {
    return QStringLiteral(ORVALIS_FIXTURES "/foreign_drive.csv");
}

TForeignFixture::TForeignFixture() {
    const QByteArray bytes = ReadBytes(ForeignFixturePath());
    EXPECT_FALSE(bytes.isEmpty());
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.isEmpty()) Rows.append(line.split(';'));
}

int TForeignFixture::Column(const QString& caption) const {
    QByteArray bytes;
    EXPECT_TRUE(EncodeCp1251(caption, bytes));
    return static_cast<int>(Rows.front().indexOf(bytes));
}

void TForeignFixture::Set(int line, const QString& caption, const QByteArray& text) {
    const int column = Column(caption);
    ASSERT_GE(column, 0) << caption.toStdString();
    Rows[line][column] = text;
}

void TForeignFixture::Drop(const QString& caption) {
    const int column = Column(caption);
    ASSERT_GE(column, 0) << caption.toStdString();
    for (QList<QByteArray>& row : Rows)
        row.removeAt(column);
}

QByteArray TForeignFixture::Bytes(char separator, const char* lineEnd) const {
    QByteArray out;
    for (const QList<QByteArray>& row : Rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0) out += separator;
            out += row[i];
        }
        out += lineEnd;
    }
    return out;
}
