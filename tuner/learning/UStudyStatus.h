#pragma once

#include "UObjLogItem.h"

#include <QString>
#include <cstdint>

// Colours of the learning panel and the status line, 0xRRGGBB.
constexpr uint32_t kColorGreen = 0x008000;
constexpr uint32_t kColorMaroon = 0x800000;
constexpr uint32_t kColorOlive = 0x808000;
constexpr uint32_t kColorGrey = 0x808080;

// The one status line under the learning panel. The diagnostic controller writes connection
// states into it and every live sample its learning outcome; both read it back from here.
struct TStatusLine {
    QString Text = QStringLiteral("НЕТ СТАТУСА");
    uint32_t Color = kColorGrey;

    bool operator==(const TStatusLine&) const = default;
};

// The status line a judged sample gives: knock first, then a missing firmware, then whether
// its point kept it.
TStatusLine StudyStatusLine(const TObjLogItem& LogItem, bool CtpProgramImported);
