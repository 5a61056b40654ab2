#include "UProgramInfo.h"

#include <QtGlobal>
#include <algorithm>

QString ProgramTitle() {
    return QLatin1String(ProgramName) + u' ' + QLatin1String(ProgramVersion) +
           QStringLiteral(" (") + QLatin1String(ProgramDate) + u')';
}

QString AboutQtLine() {
    return QStringLiteral("Qt ") + QLatin1String(qVersion());
}

TAboutInfo AboutInfo(const QString& Readme, const QString& ProgramFolder,
                     const QString& ConfigFile) {
    TAboutInfo info;
    info.Purpose = QStringLiteral(
        "Обучение базового циклового наполнения (БЦН) и его коррекции (ПЦН) по рабочим точкам "
        "для ЭБУ «Январь 5.1/7.2»: живые данные по K-line, таблицы прошивки рядом с "
        "обученными, экспорт в CTP.");
    info.Rows.push_back({QStringLiteral("Интерфейс:"), AboutQtLine(), QString()});
    info.Rows.push_back({QStringLiteral("Папка программы:"), ProgramFolder, ProgramFolder});
    info.Rows.push_back({QStringLiteral("Настройки:"), ConfigFile, QString()});
    if (Readme.isEmpty())
        info.Rows.push_back({QStringLiteral("Описание:"), QStringLiteral("не найдено"), QString()});
    else
        info.Rows.push_back({QStringLiteral("Описание:"), Readme, Readme});
    info.Companions = QStringLiteral(
        "Вместе с программой: orvamap — редактор карт прошивок (*.ovm), orvalis-cli — "
        "обучение, логи, сессии и экспорт без окна, orvalis-ecusim — симулятор ЭБУ для "
        "проверки без машины.");
    info.Keys = QStringLiteral("F2 — Старт, F3 — Стоп, F5…F12 — виды таблицы, "
                               "Ctrl+G — живой график, двойной щелчок по ячейке — "
                               "просмотр рабочей точки.");
    return info;
}

int StatusLogExtent(const QStringList& Lines, const std::function<int(const QString&)>& Measure) {
    int widest = 0;
    for (const QString& line : Lines)
        widest = std::max(widest, Measure(line));
    return widest + 2;
}
