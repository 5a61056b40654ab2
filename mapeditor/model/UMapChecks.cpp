#include "UMapChecks.h"

bool FindDuplicateId(const TCalibrationList& list, int32_t& id) {
    const auto& items = list.Items;
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[i].Id == items[j].Id) {
                id = items[i].Id;
                return true;
            }
    return false;
}

QString DuplicateIdMessage(int32_t id) {
    return QStringLiteral("Внимание! В таблице две или более калибровок с одинаковым Id (") +
           QString::number(id) + QStringLiteral(").") + QStringLiteral("\n\r") +
           QStringLiteral("Поле id должно быть уникальным! Оставьте по одной калибровке для "
                          "каждого Id.");
}
