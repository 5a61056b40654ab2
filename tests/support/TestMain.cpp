#include "RegionalFormat.h"

#include <gtest/gtest.h>
#ifdef ORVALIS_TEST_WIDGETS
#include "UInterfaceFont.h"

#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

// Tests never take the machine's regional settings: a Russian format unless a test sets another.
int main(int argc, char** argv) {
#ifdef ORVALIS_TEST_WIDGETS
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TTestApplication app(argc, argv);
#ifdef ORVALIS_TEST_WIDGETS
    // The windows are tested in the font they are laid out for.
    UseInterfaceFont();
#endif
    SetRegional(TRegionalFormat::Russian());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
