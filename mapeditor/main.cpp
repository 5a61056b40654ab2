#include "RegionalFormat.h"
#include "UFromMain.h"
#include "UHintFilter.h"
#include "UInterfaceFont.h"
#include "UMapBatch.h"
#include "UMapEditorUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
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

int RunWindow(int argc, char** argv) {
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
    TQtMapEditorUi ui;
    TFMain window(ui);
    window.show();
    return QApplication::exec();
}
} // namespace

int main(int argc, char** argv) {
    if (IsMapBatchCall(Arguments(argc, argv))) return RunBatch(argc, argv);
    return RunWindow(argc, argv);
}
