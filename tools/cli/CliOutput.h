#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Standard output and error as UTF-8 text.
void Out(const QString& text);
void Err(const QString& text);
void OutJson(const QJsonObject& object);

// Removes a flag from the arguments; true when it was there.
bool TakeFlag(QStringList& args, const QString& flag);
// Removes "--name VALUE"; false with an error text when the value is missing.
bool TakeOption(QStringList& args, const QString& name, QString& value, bool& present);

// Prints the usage of one command (or all) to standard error; returns 2.
int UsageError(const QString& message, const char* command = nullptr);
