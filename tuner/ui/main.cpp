#include "RegionalFormat.h"
#include "UDemo.h"
#include "UFormMain.h"
#include "UHintFilter.h"
#include "UInterfaceFont.h"
#include "UScreenshots.h"
#include "UTunerWindows.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv) {
    bool demo = false;
    // Each demo start drives another way, unless a test fixes the drive.
    auto demoSeed = static_cast<uint32_t>(QRandomGenerator::global()->generate());
    QString shotFile;
    bool exitWhenShown = false;
    int shotAfterMs = 0;
    QString shotWindow;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--demo") {
            demo = true;
        } else if (arg == "--demo-seed" && i + 1 < argc) {
            bool ok = false;
            demoSeed = QByteArray(argv[++i]).toUInt(&ok);
            if (!ok) {
                std::fprintf(stderr, "orvalis: --demo-seed takes a whole number 0..4294967295\n");
                return 2;
            }
        } else if (arg == "--exit-when-shown") {
            // For the start-up benchmark: report the resident memory once shown, then close.
            exitWhenShown = true;
        } else if (arg == "--screenshot" && i + 2 < argc) {
            // For the documentation: grab the window to a PNG after some seconds and exit.
            shotFile = QString::fromLocal8Bit(argv[++i]);
            shotAfterMs = static_cast<int>(QByteArray(argv[++i]).toDouble() * 1000);
        } else if (arg == "--screenshot-window" && i + 2 < argc) {
            // For the documentation: one of the smaller windows, grabbed once it is drawn.
            shotWindow = QString::fromLocal8Bit(argv[++i]);
            if (!ShotWindowNames().contains(shotWindow)) {
                std::fprintf(stderr, "orvalis: no window %s (%s)\n", qPrintable(shotWindow),
                             qPrintable(ShotWindowNames().join(QStringLiteral(", "))));
                return 2;
            }
            shotFile = QString::fromLocal8Bit(argv[++i]);
            shotAfterMs = 1000;
            bool seconds = false;
            if (i + 1 < argc) {
                const double s = QByteArray(argv[i + 1]).toDouble(&seconds);
                if (seconds) {
                    shotAfterMs = static_cast<int>(s * 1000);
                    ++i;
                }
            }
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: orvalis [--demo [--demo-seed N]] [--screenshot FILE.png SECONDS]\n"
                        "              [--screenshot-window NAME FILE.png [SECONDS]]\n  --demo  "
                        "against a simulated ECU, in a "
                        "program folder of its own\n  --demo-seed N  the same drive on every "
                        "start\n  NAME    %s\n",
                        qPrintable(ShotWindowNames().join(QStringLiteral(", "))));
            return 0;
        } else {
            std::fprintf(stderr, "orvalis: unknown argument %s\nusage: orvalis [--demo]\n",
                         argv[i]);
            return 2;
        }
    }
    if (demo) {
        // Before anything asks for the program folder.
        const QString folder = DemoProgramFolder();
        QDir().mkpath(folder);
        qputenv("ORVALIS_HOME", QFile::encodeName(folder));
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ProgramName));
    SetRegional(TRegionalFormat::FromSystem());
    UseInterfaceFont();
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    auto* style = new THintStyle;
    QApplication::setStyle(style); // the application owns it
    THintFilter hints;
    app.installEventFilter(&hints);

    // A first start opens centred on the screen's work area.
    QRect firstPlace(0, 0, 784, 582);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        firstPlace.moveCenter(screen->availableGeometry().center());
    TDemoEcu ecu;
    QString demoError;
    if (demo && !ecu.Start(DemoProgramFolder(), demoSeed, &demoError)) demo = false;
    TFMain window(TMainFlowMaker::FromProgramFolder(firstPlace), demo);
    if (demo) window.Flow().UseDevice(ecu.Device());
    window.Startup();
    window.show();
    if (!demoError.isEmpty())
        window.ShowMessage(QStringLiteral("Не удалось запустить симулятор ЭБУ (") + demoError +
                           u')');
    if (demo)
        QTimer::singleShot(0, &window, [&window, &ecu] {
            // The simulated ECU's own firmware, through the same import as a user's, so that
            // the difference views have something to compare with.
            window.Flow().Import().ImportFirmware(ecu.FirmwarePath(), false);
            window.Flow().StartDiagnostics();
        });
    if (exitWhenShown)
        QTimer::singleShot(0, &window, [&window] {
            QFile status(QStringLiteral("/proc/self/status"));
            QByteArray rss = "?";
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed();
            std::printf("shown rss=%s\n", rss.constData());
            std::fflush(stdout);
            window.close();
        });
    if (!shotFile.isEmpty())
        QTimer::singleShot(shotAfterMs, &window, [&window, shotFile, shotWindow] {
            QWidget* shot = &window;
            if (!shotWindow.isEmpty()) shot = ShowWindowForShot(window, shotWindow);
            QTimer::singleShot(300, &window, [&window, shot, shotFile] {
                // An open menu is a window of its own: it is drawn in where it shows.
                QPixmap picture = shot->grab();
                QPainter painter(&picture);
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                        painter.drawPixmap(menu->pos() - shot->mapToGlobal(QPoint(0, 0)),
                                           menu->grab());
                painter.end();
                if (!picture.save(shotFile))
                    std::fprintf(stderr, "orvalis: cannot write %s\n", qPrintable(shotFile));
                if (shot != &window) shot->hide();
                window.close();
            });
        });
    return QApplication::exec();
}
