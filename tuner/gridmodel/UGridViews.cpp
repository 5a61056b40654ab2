#include "UGridViews.h"

namespace {
TViewButtons Bold(TViewButton a) {
    TViewButtons b;
    b.set(static_cast<size_t>(a));
    return b;
}
TViewButtons Bold(TViewButton a, TViewButton b) {
    return Bold(a) | Bold(b);
}
} // namespace

const std::array<TGridViewInfo, 8>& GridViews() {
    using B = TViewButton;
    static const std::array<TGridViewInfo, 8> views = {{
        {1, QStringLiteral("Режимные точки"), 5, QStringLiteral("Попадания в режимные точки"),
         0xCCCCCC, Bold(B::Rt)},
        {2, QStringLiteral("Коэфициент коррекции"), 6, QStringLiteral("Коэфициент коррекции"),
         0xA8F1FF, Bold(B::Koef)},
        {4, QStringLiteral("ПЦН генерируемое"), 7,
         QStringLiteral("Поправка циклового наполнения из логов"), 0xB7FFA3,
         Bold(B::Pcn, B::PcnLog)},
        {8, QStringLiteral("ПЦН из прошивки"), 8,
         QStringLiteral("Поправка циклового наполнения из прошивки"), 0x00FF87,
         Bold(B::Pcn, B::PcnProg)},
        {16, QStringLiteral("Разница ПЦН"), 9,
         QStringLiteral("Разница поправки циклового наполнения"), 0xC8FF02,
         Bold(B::Pcn, B::PcnDiff)},
        {32, QStringLiteral("БЦН генерируемое"), 10,
         QStringLiteral("Базовое цикловое наполнение из логов"), 0xFFBFBF, Bold(B::Bcn, B::BcnLog)},
        {64, QStringLiteral("БЦН из прошивки"), 11,
         QStringLiteral("Базовое цикловое наполнение из прошивки"), 0xFFADF6,
         Bold(B::Bcn, B::BcnProg)},
        {128, QStringLiteral("Разница БЦН"), 12,
         QStringLiteral("Разница базового циклового наполнения"), 0xDAADFF,
         Bold(B::Bcn, B::BcnDiff)},
    }};
    return views;
}

const TGridViewInfo* FindGridView(int Code) {
    for (const TGridViewInfo& v : GridViews())
        if (v.Code == Code) return &v;
    return nullptr;
}

const std::array<TGridViewInfo, 2>& PreparedGridViews() {
    using B = TViewButton;
    static const std::array<TGridViewInfo, 2> views = {{
        {kViewPcnPrepared, QStringLiteral("Подготовленная таблица"), 7,
         QStringLiteral("Подготовленная таблица: поправка циклового наполнения"), 0xE6FFB0,
         Bold(B::Pcn), true},
        {kViewBcnPrepared, QStringLiteral("Подготовленная таблица"), 10,
         QStringLiteral("Подготовленная таблица: базовое цикловое наполнение"), 0xFFD6EC,
         Bold(B::Bcn), true},
    }};
    return views;
}

bool IsPreparedView(int Code) {
    return Code == kViewPcnPrepared || Code == kViewBcnPrepared;
}

const TGridViewInfo* PreparedViewAfter(int Code) {
    if (Code == 16) return &PreparedGridViews()[0];
    if (Code == 128) return &PreparedGridViews()[1];
    return nullptr;
}

const TGridViewInfo* FindAnyGridView(int Code) {
    for (const TGridViewInfo& v : PreparedGridViews())
        if (v.Code == Code) return &v;
    return FindGridView(Code);
}

const std::array<TViewButtonInfo, kViewButtonCount>& ViewButtons() {
    using B = TViewButton;
    static const std::array<TViewButtonInfo, kViewButtonCount> buttons = {{
        {B::Rt, QStringLiteral("РТ"),
         QStringLiteral("(F5) Переключить таблицу в режим просмотра колличества попаданий в "
                        "режимные точки.")},
        {B::Koef, QStringLiteral("Коэф."),
         QStringLiteral("(F6) Переключить таблицу в режим просмотра коэфициента коррекции "
                        "обучения")},
        {B::Pcn, QStringLiteral("ПЦН"),
         QStringLiteral("(F7,F8,F9) Переключить таблицу в режим просмотра поправки циклового "
                        "наполнения.")},
        {B::Bcn, QStringLiteral("БЦН"),
         QStringLiteral("(F10,F11,F12) Переключить таблицу в режим просмотра базового "
                        "циклового наполнения.")},
        {B::PcnLog, QStringLiteral("Обучение"), QString()},
        {B::PcnProg, QStringLiteral("Прошивка"), QString()},
        {B::PcnDiff, QStringLiteral("Разница"), QString()},
        {B::BcnLog, QStringLiteral("Обучение"), QString()},
        {B::BcnProg, QStringLiteral("Прошивка"), QString()},
        {B::BcnDiff, QStringLiteral("Разница"), QString()},
    }};
    return buttons;
}

int ViewForButton(TViewButton Button, uint8_t LastSourceGroup) {
    const int bySource = LastSourceGroup == kSourceDiff   ? 2
                         : LastSourceGroup == kSourceProg ? 1
                                                          : 0;
    switch (Button) {
    case TViewButton::Rt:
        return 1;
    case TViewButton::Koef:
        return 2;
    case TViewButton::Pcn:
        return 4 << bySource;
    case TViewButton::Bcn:
        return 32 << bySource;
    case TViewButton::PcnLog:
        return 4;
    case TViewButton::PcnProg:
        return 8;
    case TViewButton::PcnDiff:
        return 16;
    case TViewButton::BcnLog:
        return 32;
    case TViewButton::BcnProg:
        return 64;
    case TViewButton::BcnDiff:
        return 128;
    }
    return 1;
}

uint8_t SourceGroupOf(int Code, uint8_t LastSourceGroup) {
    switch (Code) {
    case 4:
    case 32:
        return kSourceLog;
    case 8:
    case 64:
        return kSourceProg;
    case 16:
    case 128:
        return kSourceDiff;
    default:
        return LastSourceGroup;
    }
}
