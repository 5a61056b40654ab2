#pragma once

#include "IniFile.h"
#include "ULearningHistory.h"

#include <QString>

// The locked points in the session configuration file, in a section of their own that older
// readers skip: "Points=3,17,200", the point numbers in ascending order. A session without
// locks has no section, so unlocking every point gives the file it had before.
inline const QString kRtLocksSection = QStringLiteral("RtLocks");

void WriteRtLocks(TIniFile& Ini, const TRtLocks& Locks);
// No section: no locks. A damaged section (a number outside 0..255, text, a key this build does
// not know) gives false with the reason and leaves Locks empty.
bool ReadRtLocks(const TIniFile& Ini, TRtLocks* Locks, QString* Error = nullptr);
