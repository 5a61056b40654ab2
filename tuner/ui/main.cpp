#include "RegionalFormat.h"
#include "UDemo.h"
#include "UFormMain.h"
#include "UHintFilter.h"
#include "UInterfaceFont.h"
#include "UScreenshots.h"
#include "UTunerWindows.h"
#include "UUserDialogs.h"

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

namespace {
// What the command line asks for.
struct TTunerArgs {
    bool Demo = false;
    // Each demo start drives another way, unless a test fixes the drive.
    uint32_t DemoSeed = static_cast<uint32_t>(QRandomGenerator::global()->generate());
    // The demo's drive begins with a mountain pass near full throttle.
    bool DemoPulls = false;
    bool ExitWhenShown = false;
    QString ShotFile;
    int ShotAfterMs = 0;
    QString ShotWindow; // one of the smaller windows; empty: the main window
};

// -1 when the program goes on, else its exit code (after the help, or a bad argument told).
int ReadArgs(int argc, char** argv, TTunerArgs& Args) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--demo") {
            Args.Demo = true;
        } else if (arg == "--demo-seed" && i + 1 < argc) {
            bool ok = false;
            Args.DemoSeed = QByteArray(argv[++i]).toUInt(&ok);
            if (!ok) {
                std::fprintf(stderr, "orvalis: --demo-seed takes a whole number 0..4294967295\n");
                return 2;
            }
        } else if (arg == "--demo-pulls") {
            Args.DemoPulls = true;
        } else if (arg == "--exit-when-shown") {
            // For the start-up benchmark: report the resident memory once shown, then close.
            Args.ExitWhenShown = true;
        } else if (arg == "--screenshot" && i + 2 < argc) {
            // For the documentation: grab the window to a PNG after some seconds and exit.
            Args.ShotFile = QString::fromLocal8Bit(argv[++i]);
            Args.ShotAfterMs = static_cast<int>(QByteArray(argv[++i]).toDouble() * 1000);
        } else if (arg == "--screenshot-window" && i + 2 < argc) {
            // For the documentation: one of the smaller windows, grabbed once it is drawn.
            Args.ShotWindow = QString::fromLocal8Bit(argv[++i]);
            if (!ShotWindowNames().contains(Args.ShotWindow)) {
                std::fprintf(stderr, "orvalis: no window %s (%s)\n", qPrintable(Args.ShotWindow),
                             qPrintable(ShotWindowNames().join(QStringLiteral(", "))));
                return 2;
            }
            Args.ShotFile = QString::fromLocal8Bit(argv[++i]);
            Args.ShotAfterMs = 1000;
            bool seconds = false;
            if (i + 1 < argc) {
                const double s = QByteArray(argv[i + 1]).toDouble(&seconds);
                if (seconds) {
                    Args.ShotAfterMs = static_cast<int>(s * 1000);
                    ++i;
                }
            }
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: orvalis [--demo [--demo-seed N] [--demo-pulls]] [--screenshot "
                        "FILE.png SECONDS]\n"
                        "              [--screenshot-window NAME FILE.png [SECONDS]]\n  --demo  "
                        "against a simulated ECU, in a "
                        "program folder of its own\n  --demo-seed N  the same drive on every "
                        "start\n  --demo-pulls   the drive begins with a mountain pass near full "
                        "throttle,\n                 where the wideband learns what the closed "
                        "loop cannot\n  NAME    %s\n",
                        qPrintable(ShotWindowNames().join(QStringLiteral(", "))));
            return 0;
        } else {
            std::fprintf(stderr, "orvalis: unknown argument %s\nusage: orvalis [--demo]\n",
                         argv[i]);
            return 2;
        }
    }
    return -1;
}

// Qt's own texts (Yes/No) in Russian, when the translation is installed.
void UseRussianQtTexts(QTranslator& Translator) {
    if (Translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&Translator);
}

// For the start-up benchmark: the resident memory once the window shows, and again once the
// session is whole, then the close.
QByteArray Resident() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed();
    return "?";
}

void ExitWhenShown(TFMain& Window) {
    QTimer::singleShot(0, &Window, [&Window] {
        std::printf("shown rss=%s\n", Resident().constData());
        std::fflush(stdout);
        auto* poll = new QTimer(&Window);
        QObject::connect(poll, &QTimer::timeout, &Window, [&Window, poll] {
            if (Window.Flow().SessionLoading()) return;
            poll->stop();
            std::printf("whole rss=%s\n", Resident().constData());
            std::fflush(stdout);
            Window.close();
        });
        poll->start(2);
    });
}

// For the documentation: the window (or one of the smaller ones) grabbed to a PNG, then the
// close.
void ShootAndExit(TFMain& Window, const TTunerArgs& Args) {
    const QString shotFile = Args.ShotFile;
    const QString shotWindow = Args.ShotWindow;
    QTimer::singleShot(Args.ShotAfterMs, &Window, [&Window, shotFile, shotWindow] {
        QWidget* shot = &Window;
        if (!shotWindow.isEmpty()) shot = ShowWindowForShot(Window, shotWindow);
        QTimer::singleShot(300, &Window, [&Window, shot, shotFile] {
            // An open menu is a window of its own: it is drawn in where it shows.
            QPixmap picture = shot->grab();
            QPainter painter(&picture);
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                    painter.drawPixmap(menu->pos() - shot->mapToGlobal(QPoint(0, 0)), menu->grab());
            painter.end();
            if (!picture.save(shotFile))
                std::fprintf(stderr, "orvalis: cannot write %s\n", qPrintable(shotFile));
            if (shot != &Window) shot->hide();
            Window.close();
        });
    });
}
} // namespace

int main(int argc, char** argv) {
    TTunerArgs args;
    if (const int code = ReadArgs(argc, argv, args); code >= 0) return code;
    bool demo = args.Demo;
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
    UseRussianQtTexts(qtTranslator);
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
    if (demo && !ecu.Start(DemoProgramFolder(), args.DemoSeed, args.DemoPulls, &demoError))
        demo = false;
    TQtUserDialogs dialogs;
    TFMain window(TMainFlowMaker::FromProgramFolder(firstPlace), dialogs, demo);
    dialogs.SetOwner(&window);
    if (demo) {
        window.Flow().UseDevice(ecu.Device());
        window.Flow().UseWidebandDevice(ecu.WidebandDevice());
    }
    window.Startup();
    window.show();
    if (!demoError.isEmpty())
        window.ShowMessage(QStringLiteral("Не удалось запустить симулятор ЭБУ (") + demoError +
                           u')');
    if (demo)
        QTimer::singleShot(0, &window,
                           [&window, &ecu] { window.Flow().StartDemo(ecu.FirmwarePath()); });
    if (args.ExitWhenShown) ExitWhenShown(window);
    if (!args.ShotFile.isEmpty()) ShootAndExit(window, args);
    return QApplication::exec();
}
