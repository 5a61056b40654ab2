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

int ViewForButton(TViewButton Button, TSourceGroup LastSourceGroup) {
    using V = TGridView;
    const auto bySource = [LastSourceGroup](V log, V prog, V diff) {
        return CodeOf(LastSourceGroup == kSourceDiff   ? diff
                      : LastSourceGroup == kSourceProg ? prog
                                                       : log);
    };
    switch (Button) {
    case TViewButton::Rt:
        return CodeOf(V::Hits);
    case TViewButton::Koef:
        return CodeOf(V::Koef);
    case TViewButton::Pcn:
        return bySource(V::PcnLog, V::PcnProg, V::PcnDiff);
    case TViewButton::Bcn:
        return bySource(V::BcnLog, V::BcnProg, V::BcnDiff);
    case TViewButton::PcnLog:
        return CodeOf(V::PcnLog);
    case TViewButton::PcnProg:
        return CodeOf(V::PcnProg);
    case TViewButton::PcnDiff:
        return CodeOf(V::PcnDiff);
    case TViewButton::BcnLog:
        return CodeOf(V::BcnLog);
    case TViewButton::BcnProg:
        return CodeOf(V::BcnProg);
    case TViewButton::BcnDiff:
        return CodeOf(V::BcnDiff);
    }
    return CodeOf(V::Hits);
}

TSourceGroup SourceGroupOf(int Code, TSourceGroup LastSourceGroup) {
    switch (GridViewOf(Code)) {
    case TGridView::PcnLog:
    case TGridView::BcnLog:
        return kSourceLog;
    case TGridView::PcnProg:
    case TGridView::BcnProg:
        return kSourceProg;
    case TGridView::PcnDiff:
    case TGridView::BcnDiff:
        return kSourceDiff;
    default:
        return LastSourceGroup;
    }
}
