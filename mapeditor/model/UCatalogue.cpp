#include "UCatalogue.h"

const std::vector<TCatalogueRow>& CalibrationCatalogue() {
    static const std::vector<TCatalogueRow> rows = {
        {QStringLiteral("Базовое_цикловое_наполнение"), 1, false},
        {QStringLiteral("Цикловое_наполнение_при_аварии_ДМРВ"), 11, false},
        {QStringLiteral("Поправка_циклового_наполнения"), 2, false},
        {QStringLiteral("Поправка_циклового_наполнения__ДМРВ_"), 2, true},
        {QStringLiteral("Поправка_циклового_наполнения_по_дросселю"), 2, true},
        {QStringLiteral("УОЗ_для_экономичного_режима"), 112, false},
        {QStringLiteral("УОЗ_для_работы_с_ДК"), 111, false},
        {QStringLiteral("УОЗ_для_мощностного_режима"), 113, false},
        {QStringLiteral("УОЗ_от_дросселя"), 114, false},
        {QStringLiteral("Квантование_оборотов"), 21, false},
        {QStringLiteral("Таблица_квантования_ДПДЗ"), 22, false},
        {QStringLiteral("Шаг_квантования_GBC"), 23, false},
        {QStringLiteral("Минимум_для_квантования_GBC"), 24, false},
        {QStringLiteral("Статическая_производительность_форсунки"), 41, false},
        {QStringLiteral("Динамическая_производительность_форсунки"), 42, false},
        {QStringLiteral("Фаза_впрыска"), 61, false},
        {QStringLiteral("Прямая_характеристика_РХХ"), 81, false},
        {QStringLiteral("Обратная_характеристика_РХХ"), 82, false},
        {QStringLiteral("Температура_включения_вентилятора"), 101, false},
        {QStringLiteral("Температура_выключения_вентилятора"), 102, false},
    };
    return rows;
}
