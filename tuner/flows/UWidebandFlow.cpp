#include "UWidebandFlow.h"

#include <cstdlib>

namespace {
// The panel follows the readings at a pace the eye can read, not at the controller's.
constexpr int64_t kPanelEveryMs = 250;

QString Fixed(double Value, int Decimals) {
    return QString::number(Value, 'f', Decimals);
}
} // namespace

TWidebandFlow::TWidebandFlow(TSettingsWideband& Settings, IWidebandView& View)
    : Settings(Settings), View(View) {}

TWidebandFlow::~TWidebandFlow() {
    Stop();
}

int64_t TWidebandFlow::Now() const {
    return Clock ? Clock() : WidebandClockMs();
}

ISampleGate* TWidebandFlow::Start() {
    Stop();
    if (!Settings.Configured()) {
        View.ShowWidebandPanel(QString());
        return nullptr;
    }
    SampleGate = std::make_unique<TWidebandGate>(Clock ? Clock : std::function(WidebandClockMs));
    SampleGate->SetDelay(Settings.DelayMs);
    Link = std::make_unique<TWidebandLink>();
    Link->Device = Settings.Port.trimmed();
    Link->Protocol =
        Settings.TextProtocol() ? TWidebandProtocol::Text : TWidebandProtocol::Innovate;
    Link->Stoichiometric = Settings.Stoich();
    Link->PortMaker = PortMaker;
    Link->Clock = Clock;
    QObject::connect(Link.get(), &TWidebandLink::ReadingPosted, &Context,
                     [this](const TWidebandReading& r) { Reading(r); });
    QObject::connect(Link.get(), &TWidebandLink::EventPosted, &Context,
                     [this](const TWidebandEvent& e) { Event(e); });
    ConditionText = QStringLiteral("ШДК: нет данных");
    View.ShowWidebandPanel(ConditionText);
    Link->start();
    return SampleGate.get();
}

void TWidebandFlow::Stop() {
    if (!Link) return;
    // The destructor asks the run to end and waits: at most one read's timeout.
    Link.reset();
    SampleGate.reset();
    LastPanelMs.reset();
    View.ShowWidebandPanel(QStringLiteral("ШДК: остановлен"));
}

void TWidebandFlow::Reading(const TWidebandReading& R) {
    if (!SampleGate) return;
    SampleGate->AddReading(R);
    const int64_t now = Now();
    if (LastPanelMs && now - *LastPanelMs < kPanelEveryMs) return;
    LastPanelMs = now;
    View.ShowWidebandPanel(R.IsValid() ? PanelText(R, Settings.Stoich()) : ConditionText);
    NoteEstimate();
}

void TWidebandFlow::NoteEstimate() {
    const TWidebandDelayEstimate& e = SampleGate->LastEstimate();
    if (e.NotEnoughData) return;
    const int32_t before = Settings.EstimatedDelayMs;
    Settings.EstimatedDelayMs = e.DelayMs;
    // Told when first known and when it moves by more than the sensor's own scatter.
    if (before < 0 || std::abs(before - e.DelayMs) > 30)
        View.WidebandLogLine(
            QStringLiteral("ШДК: задержка показаний оценена в %1 мсек").arg(e.DelayMs) +
            (Settings.DelayMs >= 0
                 ? QStringLiteral(" (в настройках задана %1 мсек)").arg(Settings.DelayMs)
                 : QString()));
}

void TWidebandFlow::Event(const TWidebandEvent& E) {
    const QString text = EventText(E, Settings.Port.trimmed());
    View.WidebandLogLine(text);
    if (E.Kind != TWidebandEvent::TKind::Receiving && E.Kind != TWidebandEvent::TKind::Opened) {
        ConditionText = text;
        View.ShowWidebandPanel(ConditionText);
    } else {
        ConditionText = QStringLiteral("ШДК: нет данных");
    }
}

QString TWidebandFlow::PanelText(const TWidebandReading& R, double Stoich) {
    return QStringLiteral("ШДК: AFR %1  λ %2").arg(Fixed(R.Lambda * Stoich, 1), Fixed(R.Lambda, 3));
}

QString TWidebandFlow::EventText(const TWidebandEvent& E, const QString& Device) {
    using K = TWidebandEvent::TKind;
    switch (E.Kind) {
    case K::Opened:
        return QStringLiteral("ШДК: порт %1 открыт").arg(Device);
    case K::OpenFailed:
        return QStringLiteral("ШДК: не удалось открыть порт %1. %2")
            .arg(Device, PortOpenReason(E.Failure));
    case K::Vanished:
        return QStringLiteral("ШДК: порт %1 пропал, жду его возвращения. %2")
            .arg(Device, PortOpenReason(E.Failure));
    case K::NoData:
        return QStringLiteral("ШДК: нет данных от контроллера. Проверьте питание контроллера и "
                              "кабель.");
    case K::NoSync:
        return QStringLiteral("ШДК: данные не распознаны (отброшено байт: %1). Проверьте "
                              "протокол и скорость порта.")
            .arg(E.BadBytes);
    case K::Warming:
        return E.WarmupPercent > 0
                   ? QStringLiteral("ШДК: прогрев датчика, %1%").arg(Fixed(E.WarmupPercent, 0))
                   : QStringLiteral("ШДК: прогрев датчика");
    case K::Calibration:
        return QStringLiteral("ШДК: калибровка датчика");
    case K::ControllerError:
        return QStringLiteral("ШДК: ошибка контроллера, код %1").arg(E.ErrorCode);
    case K::Receiving:
        return QStringLiteral("ШДК: показания поступают");
    }
    return QString();
}
