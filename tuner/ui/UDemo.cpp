#include "UDemo.h"

#include <QDir>
#include <QStandardPaths>

#ifdef ORVALIS_HAS_ECUSIM
#include "EcuPtyServer.h"
#endif

struct TDemoEcu::TImpl {
#ifdef ORVALIS_HAS_ECUSIM
    std::unique_ptr<TEcuPtyServer> Server;
#endif
};

TDemoEcu::TDemoEcu() : Impl(std::make_unique<TImpl>()) {}
TDemoEcu::~TDemoEcu() = default;

bool TDemoEcu::Start(QString& Error) {
#ifdef ORVALIS_HAS_ECUSIM
    TEcuSimOptions o;
    o.Model.Warm = true;
    // A tenth of a model second per answer and a short dwell at each grid node: about one
    // point a second, each long enough to pass the stationarity checks.
    o.TickMs = 150;
    o.Model.DwellSeconds = 1.2;
    o.Model.RampSeconds = 0.3;
    Impl->Server = std::make_unique<TEcuPtyServer>(o);
    std::string error;
    if (!Impl->Server->Open(&error) || !Impl->Server->Start()) {
        Error = QString::fromStdString(error);
        Impl->Server.reset();
        return false;
    }
    return true;
#else
    Error = QStringLiteral("симулятор ЭБУ недоступен на этой платформе");
    return false;
#endif
}

QString TDemoEcu::Device() const {
#ifdef ORVALIS_HAS_ECUSIM
    if (Impl->Server) return QString::fromStdString(Impl->Server->DevicePath());
#endif
    return QString();
}

QString DemoProgramFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("orvalis-demo")) + u'/';
}
