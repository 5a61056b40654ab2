#include "RegionalFormat.h"
#include "UFromMain.h"
#include "UHintFilter.h"
#include "UInterfaceFont.h"
#include "UMapBatch.h"
#include "UUserDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {
QStringList Arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

int RunBatch(int argc, char** argv) {
    // Batch work needs no display.
    QCoreApplication app(argc, argv);
    SetRegional(TRegionalFormat::FromSystem());
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunMapBatch(app.arguments().mid(1), out, err);
}

// For the documentation: the window with a map loaded (a calibration tool's INI or XML map, or
// a map file), grabbed to a PNG once drawn, then closed.
struct TShot {
    QString File;
    QString Map;
};

bool IsShotCall(const QStringList& args, TShot& shot) {
    if (args.size() < 2 || args.size() > 3 || args[0] != QLatin1String("--screenshot"))
        return false;
    shot.File = args[1];
    shot.Map = args.value(2);
    return true;
}

int RunWindow(int argc, char** argv, const TShot& shot = TShot()) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalis MapEditor"));
    SetRegional(TRegionalFormat::FromSystem());
    UseInterfaceFont();
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    THintFilter hints;
    app.installEventFilter(&hints);
    TQtUserDialogs dialogs;
    TFMain window(dialogs);
    dialogs.SetOwner(&window);
    window.show();
    if (!shot.File.isEmpty()) {
        TMapEditorFlow& flow = window.Flow();
        if (shot.Map.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            flow.ImportIniFile(shot.Map);
        else if (shot.Map.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            flow.ImportXmlFile(shot.Map);
        else if (!shot.Map.isEmpty())
            flow.LoadMapFile(shot.Map);
        QTimer::singleShot(1000, &window, [&window, &shot] {
            if (!window.grab().save(shot.File))
                std::fprintf(stderr, "orvamap: cannot write %s\n", qPrintable(shot.File));
            window.close();
        });
    }
    return QApplication::exec();
}
} // namespace

int main(int argc, char** argv) {
    const QStringList args = Arguments(argc, argv);
    TShot shot;
    if (IsShotCall(args, shot)) {
        // A missing map would stop the grab behind a message box.
        if (!shot.Map.isEmpty() && !QFileInfo::exists(shot.Map)) {
            std::fprintf(stderr, "orvamap: no map %s\n", qPrintable(shot.Map));
            return 1;
        }
        return RunWindow(argc, argv, shot);
    }
    if (IsMapBatchCall(args)) return RunBatch(argc, argv);
    return RunWindow(argc, argv);
}
