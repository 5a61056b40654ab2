#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The fixture log of another diagnostic program (Windows-1251, LF, ";", да/нет) as rows of
// fields, the header first, for tests that change a field, drop a column or re-join it.
class TForeignFixture {
public:
    TForeignFixture();

    QList<QList<QByteArray>> Rows;

    // The position of a caption in the header; -1 when it is not there.
    int Column(const QString& caption) const;
    // Replaces the field of data line `line` (1 = the first after the header).
    void Set(int line, const QString& caption, const QByteArray& text);
    void Drop(const QString& caption);
    QByteArray Bytes(char separator = ';', const char* lineEnd = "\n") const;
};

QString ForeignFixturePath();
