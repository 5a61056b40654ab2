#include "URelearnMessage.h"

#include "ULogColumns.h"
#include "UStudyConditions.h"

#include <QStringList>

namespace {
const QChar kQuote = u'"';
}

QString RelearnMessage(const TRelearnResult& Result) {
    if (Result.Cancelled)
        return QStringLiteral("Обучение по логу прервано, обучение РТ не изменилось");
    if (!Result.Finished)
        return QStringLiteral("Не удалось прочитать лог ") + kQuote + Result.FileName + kQuote +
               QStringLiteral(".\rОшибка: ") + Result.Error;
    const auto& conditions = StudyConditions();
    QStringList lines;
    lines << QStringLiteral("Обучение по логу ") + kQuote + Result.FileName + kQuote +
                 QStringLiteral(" завершено");
    if (!Result.LayoutName.isEmpty()) lines << QStringLiteral("Формат лога: ") + Result.LayoutName;
    QString read = QStringLiteral("Прочитано записей: %1").arg(Result.Read);
    if (Result.BadLines > 0)
        read += QStringLiteral(", пропущено нечитаемых строк: %1").arg(Result.BadLines);
    lines << read;
    lines
        << QStringLiteral("Записано в РТ: %1, отброшено: %2").arg(Result.Kept).arg(Result.Refused);
    if (!Result.Reasons.empty()) {
        QStringList parts;
        for (const TRtFailure& f : Result.Reasons)
            parts << RtFailureCaption(f.Condition) + QStringLiteral(" (") +
                         QString::number(f.Count) + u')';
        lines << QStringLiteral("Чаще всего не проходили: ") + parts.join(QStringLiteral(", "));
    }
    for (const TUnjudgedCondition& u : Result.Unjudged)
        lines << QStringLiteral("Условие ") + kQuote +
                     conditions[static_cast<size_t>(u.Condition)].Caption + kQuote +
                     QStringLiteral(" считается выполненным: в логе нет колонки ") + kQuote +
                     LogColumnCaption(u.Column) + kQuote;
    return lines.join(u'\r');
}
