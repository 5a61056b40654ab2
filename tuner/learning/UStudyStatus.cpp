#include "UStudyStatus.h"

TStatusLine StudyStatusLine(const TObjLogItem& LogItem, bool CtpProgramImported) {
    if (LogItem.FlagDetonation && LogItem.FlagDetonationZone)
        return {QStringLiteral("ДЕТОНАЦИЯ!"), kColorMaroon};
    if (LogItem.FlagDetonation)
        return {QStringLiteral("ДЕТОНАЦИЯ НЕ В ЗОНЕ КОНТРОЛЯ"), kColorOlive};
    if (!CtpProgramImported) return {QStringLiteral("НЕТ ПРОШИВКИ"), kColorMaroon};
    if (LogItem.AdditIsSave) return {QStringLiteral("ЗАПИСЬ"), kColorGreen};
    return {QStringLiteral("НЕТ ПОПАДАНИЯ"), kColorMaroon};
}
