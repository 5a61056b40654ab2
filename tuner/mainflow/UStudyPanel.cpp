#include "UStudyPanel.h"

#include "NumberFormat.h"
#include "UStudyConditions.h"
#include "UStudyStatus.h"

QString YesNoText(bool Flag) {
    return Flag ? QStringLiteral("ДА") : QStringLiteral("НЕТ");
}

namespace {
QString Rounded(double value, int decimals) {
    return FormatGeneral(RoundDecimals(value, decimals));
}
} // namespace

TStudyPanel::TStudyPanel() {
    const QString no = QStringLiteral("НЕТ");
    const QString unknown = QStringLiteral("?");
    // Captions come from the condition table, which the hints of the grid's cells share.
    auto caption = [](bool TObjLogItem::*flag) {
        for (const TStudyCondition& c : StudyConditions())
            if (c.Flag == flag) return c.Caption;
        return QString();
    };
    auto row = [](const QString& caption, const QString& hint, bool TSettingsControl::*setting,
                  bool TObjLogItem::*flag, bool enabled, const QString& value1,
                  const QString& value2 = QString()) {
        TStudyPanelRow r;
        r.Caption = caption;
        r.Hint = hint;
        r.Setting = setting;
        r.SampleFlag = flag;
        r.Enabled = enabled;
        r.Value1 = value1;
        r.Value2 = value2;
        return r;
    };
    Rows = {{
        row(caption(&TObjLogItem::StudyEngine),
            QStringLiteral("Контроль за флагом работы двигателя"), &TSettingsControl::EngineWork,
            &TObjLogItem::StudyEngine, false, no),
        row(caption(&TObjLogItem::StudyRpmDrosStan),
            QStringLiteral("Запись точек будет происходить после достижения станционарности по "
                           "оборотам и дросселю, т.е. попадание в режимную точку будет "
                           "зафиксированно на некоторое колличество циклов"),
            &TSettingsControl::StanRpmDros, &TObjLogItem::StudyRpmDrosStan, true, unknown,
            QStringLiteral("?%")),
        row(caption(&TObjLogItem::StudyO2Stan),
            QStringLiteral("Запись точек будет происходить после начала центрирования по ДК. То "
                           "есть после того как коэффициент коррекции устаканится. Позволяет "
                           "достичь наиболее точных результатов."),
            &TSettingsControl::StanO2, &TObjLogItem::StudyO2Stan, true, no, unknown),
        row(caption(&TObjLogItem::StudyRpmDrosRadius),
            QStringLiteral("Флаг отображает попадание в разницу текущих оборотов/дроселя от "
                           "оборотов/дроселя для данной режимной точки"),
            &TSettingsControl::RadiusRpmDros, &TObjLogItem::StudyRpmDrosRadius, true, no),
        row(caption(&TObjLogItem::StudyO2Start),
            QStringLiteral("Контроль за флагом попадания в зону работы по ДК а также флагом "
                           "готовности ДК."),
            &TSettingsControl::O2Start, &TObjLogItem::StudyO2Start, true, no),
        row(caption(&TObjLogItem::StudyAlf),
            QStringLiteral("Контроль за требуемым соотношением топлива и воздуха. Необходим для "
                           "работы по УДК"),
            &TSettingsControl::Alf, &TObjLogItem::StudyAlf, true, unknown),
        row(caption(&TObjLogItem::StudyTWAT),
            QStringLiteral("Минимальная температура двигателя для начала обучения"),
            &TSettingsControl::TWAT, &TObjLogItem::StudyTWAT, true, unknown),
        row(caption(&TObjLogItem::StudyAdsorber),
            QStringLiteral("Контроль за флагом продувки адсорбера. При начале или окончании "
                           "продувки показания ДК могут уплывать."),
            &TSettingsControl::Adsorber, &TObjLogItem::StudyAdsorber, true, no),
        row(caption(&TObjLogItem::StudyFuel),
            QStringLiteral("Контроль за флагом включенной топливоподачи. Топливоподача может "
                           "отключатся при закрытии дроселя и последующем движении накатом на "
                           "передаче. В эти моменты показания ДК могут уплывать."),
            &TSettingsControl::Fuel, &TObjLogItem::StudyFuel, true, no),
        row(WidebandCondition().Caption,
            QStringLiteral("Показание широкополосного ДК, отнесенное к отсчету с учетом его "
                           "задержки. Вне работы по ДК на 14.7 заменяет условия узкополосного ДК "
                           "(станционарность, работа по ДК, смесь) и позволяет обучать "
                           "обогащение, полный дроссель, прогрев."),
            &TSettingsControl::Wideband, &TObjLogItem::StudyWideband, true,
            QStringLiteral("НЕТ ДАННЫХ"), unknown),
    }};
    Rows[kWidebandPanelRow].Visible = false;
}

bool TStudyPanel::SetWideband(bool Configured, double Stoich) {
    StoichAfr = Stoich;
    if (Rows[kWidebandPanelRow].Visible == Configured) return false;
    Rows[kWidebandPanelRow].Visible = Configured;
    return true;
}

QString WidebandStateText(uint8_t State) {
    switch (static_cast<TSampleWbState>(State)) {
    case TSampleWbState::Valid:
        return QStringLiteral("ДА");
    case TSampleWbState::Warming:
        return QStringLiteral("ПРОГРЕВ");
    case TSampleWbState::Calibrating:
        return QStringLiteral("КАЛИБРОВКА");
    case TSampleWbState::Error:
        return QStringLiteral("ОШИБКА");
    case TSampleWbState::None:
    case TSampleWbState::NoData:
        break;
    }
    return QStringLiteral("НЕТ ДАННЫХ");
}

void TStudyPanel::ShowStudyStatus(const TObjLogItem& s, const TSettingsControl& Control) {
    Rows[0].Value1 = YesNoText(s.FlagEngine);
    Rows[1].Value1 = QString::number(s.ItemRPM);
    Rows[1].Value2 = QString::number(s.ItemDros) + u'%';
    Rows[2].Value1 = YesNoText(s.StudyO2Stan);
    Rows[2].Value2 = Rounded(s.ItemKoef, 3);
    Rows[3].Value1 = YesNoText(s.StudyRpmDrosRadius);
    Rows[4].Value1 = !s.FlagO2Start ? QStringLiteral("ПРОГРЕВ")
                     : s.FlagO2Zone ? QStringLiteral("ДА")
                                    : QStringLiteral("НЕ В ЗОНЕ");
    Rows[5].Value1 = Rounded(s.ItemALF, 1);
    Rows[6].Value1 = QString::number(s.ItemTWAT);
    Rows[7].Value1 = YesNoText(s.FlagAdsorber);
    Rows[8].Value1 = YesNoText(!s.FlagFuelBlock);
    TStudyPanelRow& wb = Rows[kWidebandPanelRow];
    if (s.StudyWideband) {
        wb.Value1 = QStringLiteral("λ ") + Rounded(s.WbLambda, 3);
        wb.Value2 = Rounded(s.WbLambda * StoichAfr, 1);
    } else {
        wb.Value1 = WidebandStateText(s.WbState);
        wb.Value2 = QStringLiteral("?");
    }
    const auto& conditions = StudyConditions();
    const bool wideband = JudgedByWideband(s, Control);
    for (TStudyPanelRow& row : Rows) {
        // A narrowband condition that steps aside for the wideband's reading shows as switched
        // off: it decides nothing for this sample.
        bool applies = row.SampleFlag != &TObjLogItem::StudyWideband || wideband;
        for (size_t c = 0; c < conditions.size(); ++c)
            if (conditions[c].Flag == row.SampleFlag) applies = ConditionApplies(c, wideband);
        if (Control.*row.Setting && applies) {
            const bool met = s.*row.SampleFlag;
            row.ValueColor = met ? kColorGreen : kColorMaroon;
            row.Picture = met ? 1 : 0;
            row.PictureVisible = true;
        } else {
            row.ValueColor = kColorGrey;
            row.PictureVisible = false;
        }
    }
}
