#pragma once

#include "UObjCtpProgram.h"
#include "UObjLogItem.h"
#include "UObjRt.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Every field of a sample, named as in the code, for both output forms.
QJsonObject SampleToJson(const TObjLogItem& item);
QStringList SampleToText(const TObjLogItem& item);

QJsonObject ProgramToJson(const TObjCtpProgram& program);
QStringList ProgramToText(const TObjCtpProgram& program);

// Each point's hits and learned values, its sample counts (Seen, Kept, Failed by condition
// field) and the spread of its kept samples with the tier under MinHit.
QJsonArray PointsToJson(const TObjRtList& points, int32_t MinHit = TSettingsStudy().MinHit);
QStringList PointsToText(const TObjRtList& points);

// The nine conditions of a sample in one line: "Engine=1 RpmDrosStan=0 ...".
QString ConditionsText(const TObjLogItem& item);

// Strict hex text: pairs of hex digits, blanks allowed between; false with a reason otherwise.
bool ParseHexBlock(const QString& text, TBufLogItem& block, QString* error = nullptr);
