#include "UDemo.h"

#include <QDir>
#include <QStandardPaths>

#ifdef ORVALIS_HAS_ECUSIM
#include "EcuDemoOptions.h"
#include "EcuWidebandServer.h"
#endif

struct TDemoEcu::TImpl {
    QString Firmware;
#ifdef ORVALIS_HAS_ECUSIM
    std::unique_ptr<TEcuPtyServer> Server;
    std::unique_ptr<TEcuWidebandServer> Wideband;
#endif
};

TDemoEcu::TDemoEcu() : Impl(std::make_unique<TImpl>()) {}
TDemoEcu::~TDemoEcu() {
#ifdef ORVALIS_HAS_ECUSIM
    // The controller reads the ECU's model time: it stops first.
    if (Impl->Wideband) Impl->Wideband->Stop();
#endif
}

bool TDemoEcu::Start(const QString& Folder, uint32_t Seed, bool Pulls, QString* Error) {
#ifdef ORVALIS_HAS_ECUSIM
    TEcuSimOptions options = DemoEcuOptions(Seed);
    if (Pulls) options.Model.Drive = TEcuDrive::Pulls;
    Impl->Server = std::make_unique<TEcuPtyServer>(options);
    const QString firmware = QDir(Folder).filePath(QStringLiteral("demo-ecu.bin"));
    QString why;
    if (!Impl->Server->Model().WriteFirmwareImage(firmware, &why)) {
        if (Error) *Error = firmware + QStringLiteral(": ") + why;
        Impl->Server.reset();
        return false;
    }
    std::string error;
    if (!Impl->Server->Open(&error) || !Impl->Server->Start()) {
        if (Error) *Error = QString::fromStdString(error);
        Impl->Server.reset();
        return false;
    }
    Impl->Firmware = firmware;
    // The wideband is an addition: without it the demo still drives.
    TEcuWidebandOptions wideband;
    wideband.Seed = Seed;
    Impl->Wideband = std::make_unique<TEcuWidebandServer>(wideband, EcuSensorLambda(*Impl->Server));
    if (!Impl->Wideband->Open() || !Impl->Wideband->Start()) Impl->Wideband.reset();
    return true;
#else
    Q_UNUSED(Folder);
    Q_UNUSED(Seed);
    Q_UNUSED(Pulls);
    if (Error) *Error = QStringLiteral("симулятор ЭБУ недоступен на этой платформе");
    return false;
#endif
}

QString TDemoEcu::FirmwarePath() const {
    return Impl->Firmware;
}

QString TDemoEcu::Device() const {
#ifdef ORVALIS_HAS_ECUSIM
    if (Impl->Server) return QString::fromStdString(Impl->Server->DevicePath());
#endif
    return QString();
}

QString TDemoEcu::WidebandDevice() const {
#ifdef ORVALIS_HAS_ECUSIM
    if (Impl->Wideband) return QString::fromStdString(Impl->Wideband->DevicePath());
#endif
    return QString();
}

QString DemoProgramFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("orvalis-demo")) + u'/';
}
