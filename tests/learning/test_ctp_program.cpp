/*
 * Checks how a firmware image is loaded, parsed and turned into axis grids and tables. Most tests
 * start from a made-up image that parses, then change its size or a single byte and look at which
 * fields moved. Parsing runs in a fixed order, step, speed axis, throttle axis, tables, and stops
 * at the first failure, so fields not yet reached keep their built-in values. The last test
 * repeats the main checks on real images and needs the real data directory.
 */
#include "TestSupport.h"
#include "UGridGeometry.h"
#include "UObjCtpProgram.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A valid image: signature, identity-like quantisation tables, given table bytes.
QByteArray MakeImage(uint8_t stepByte = 0x54) {
    // 65536 bytes is the size that loads; one byte more or less is refused in LoadBySize.
    QByteArray img(65536, '\0');
    // The casts are needed where char is signed, because braces refuse the narrowing of 0x90 and
    // 0xE5. The array has no terminator, hence the explicit length 4 below.
    const char sig[] = {char(0x90), 0x61, 0x3C, char(0xE5)};
    img.replace(0x2EB2, 4, QByteArray(sig, 4));
    // The step byte comes straight after the signature: 0x54 gives a step of 30, 0x55 gives 40,
    // and 0x56 is rejected.
    img[0x2EB2 + 4] = static_cast<char>(stepByte);
    for (int n = 0; n < 256; ++n)
        img[0x613C + n] = static_cast<char>(n);
    // 101 entries spread the inputs 0 to 100 over 0 to 255 with integer division: 94 gives 239 and
    // 95 gives 242, so no input hits coordinate 240.
    for (int n = 0; n <= 100; ++n)
        img[0x7208 + n] = static_cast<char>(n * 255 / 100);
    // One table rises while the other falls, so reading them from swapped offsets would change the
    // expected values.
    for (int k = 0; k < 256; ++k) {
        img[0x75EF + k] = static_cast<char>(k);
        img[0x7CF7 + k] = static_cast<char>(255 - k);
    }
    return img;
}

// Loading has to succeed here, while the result of parsing is only handed out through ok, so that
// tests of failures can use this helper too. It returns a value, which rules out the ASSERT
// macros.
TObjCtpProgram Parsed(const QByteArray& img, bool* ok = nullptr) {
    TObjCtpProgram p;
    EXPECT_TRUE(p.LoadImage(img));
    const bool r = p.Parse();
    if (ok) *ok = r;
    return p;
}
} // namespace

TEST(CtpProgram, BuiltInDefaults) {
    const TObjCtpProgram p;
    EXPECT_EQ(p.ValueStepRPM, 30);
    EXPECT_EQ(p.ValueRPM[0], 600);
    EXPECT_EQ(p.ValueRPM[15], 7650);
    EXPECT_EQ(p.ValueDros[8], 23);
    EXPECT_EQ(p.ValueBCN[0], 133);
    EXPECT_EQ(p.ValueBCN[1], 115);
    EXPECT_EQ(p.ValueBCN[CtpTableIndex(3, 7)], 328);
    EXPECT_EQ(p.ValueBCN[CtpTableIndex(12, 15)], 451);
    EXPECT_DOUBLE_EQ(p.ValuePCN[11], 1.9922);
    EXPECT_DOUBLE_EQ(p.ValuePCN[CtpTableIndex(3, 15)], 1.0);
    for (int k = 0; k < 256; ++k) {
        EXPECT_GE(p.ValueBCN[k], 16);
        EXPECT_LE(p.ValueBCN[k], 451);
        EXPECT_GE(p.ValuePCN[k], 0.9844);
        EXPECT_LE(p.ValuePCN[k], 1.9922);
        // The built-in factors hold at most four decimals, so scaling by 10000 and rounding must
        // give the same number back. For example 1.9922 is 255 / 128 = 1.9921875 rounded, whereas
        // a parsed image yields the exact fraction.
        EXPECT_DOUBLE_EQ(p.ValuePCN[k], std::nearbyint(p.ValuePCN[k] * 10000) / 10000);
    }
    EXPECT_TRUE(p.ProgName.isEmpty());
    TObjCtpProgram noImage;
    EXPECT_FALSE(noImage.Parse());
    EXPECT_EQ(noImage.ValueRPM, p.ValueRPM);
}

TEST(CtpProgram, LoadBySize) {
    QTemporaryDir dir;
    // The hint about packing applies strictly between 40000 and 50000 bytes; both limits and their
    // inner neighbours are listed.
    const struct {
        int size;
        const char* error;
        bool packed;
    } cases[] = {
        {65535, "Файл прошивки имеет не верный размер.", false},
        {65537, "Файл прошивки имеет не верный размер.", false},
        {0, "Файл прошивки имеет не верный размер.", false},
        {40000, "Файл прошивки имеет не верный размер.", false},
        {50000, "Файл прошивки имеет не верный размер.", false},
        {40001, "Файл прошивки имеет не верный размер. Скорее всего он упакован CTP.", true},
        {45000, "Файл прошивки имеет не верный размер. Скорее всего он упакован CTP.", true},
        {49999, "Файл прошивки имеет не верный размер. Скорее всего он упакован CTP.", true},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("fw%1.bin").arg(c.size));
        ASSERT_TRUE(WriteBytes(path, QByteArray(c.size, '\x01')));
        TObjCtpProgram p(path);
        EXPECT_FALSE(p.Loaded()) << c.size;
        EXPECT_EQ(p.ParseError, QString::fromUtf8(c.error)) << c.size;
        EXPECT_EQ(p.FlagErrorPacked, c.packed) << c.size;
        // The name is set even though the size was refused; a missing file leaves it empty, as
        // checked below.
        EXPECT_EQ(p.ProgName, QStringLiteral("fw%1.bin").arg(c.size));
        EXPECT_FALSE(p.Parse());
        EXPECT_EQ(p.ValueRPM[0], 600); // the built-in values stay
    }
    TObjCtpProgram missing(dir.filePath(QStringLiteral("none.bin")));
    EXPECT_EQ(missing.ParseError, QStringLiteral("Файл не найден."));
    EXPECT_TRUE(missing.ProgName.isEmpty());
    // A directory exists but is no file, so it gets the same error as a missing path.
    TObjCtpProgram folder(dir.path());
    EXPECT_EQ(folder.ParseError, QStringLiteral("Файл не найден."));

    const QString good = dir.filePath(QStringLiteral("good.bir"));
    ASSERT_TRUE(WriteBytes(good, MakeImage()));
    TObjCtpProgram p(good);
    EXPECT_TRUE(p.Loaded());
    EXPECT_TRUE(p.Parse());
    EXPECT_TRUE(p.ParseError.isEmpty());
    EXPECT_EQ(p.ProgName, QStringLiteral("good.bir"));
}

TEST(CtpProgram, UnreadableFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.bin"));
    ASSERT_TRUE(WriteBytes(path, MakeImage()));
    // With only the write permission left, the file exists but cannot be opened for reading, which
    // must not be reported as a missing file.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    TObjCtpProgram p(path);
    EXPECT_EQ(p.ParseError, QStringLiteral("Не удалось прочитать файл."));
}

TEST(CtpProgram, ParsesStepGridsAndTables) {
    bool ok = false;
    TObjCtpProgram p = Parsed(MakeImage(0x55), &ok);
    ASSERT_TRUE(ok) << p.ParseError.toStdString();
    EXPECT_EQ(p.ValueStepRPM, 40);
    // Node i sits at coordinate 16 * i and the speed is that coordinate times the step: node 15
    // gives 240 * 40 = 9600.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.ValueRPM[i], 16 * i * 40); // identity table: R[x] = x
    EXPECT_EQ(p.ValueDros[0], 0);
    EXPECT_EQ(p.ValueDros[15], 95); // coordinate 240 lies between inputs 94 and 95: rounded up
    // The expected values fit byte * 8 / 3, rounded: 255 gives 680, 1 gives 2.67 and so 3, and 3
    // gives exactly 8.
    EXPECT_EQ(p.ValueBCN[255], 680);
    EXPECT_EQ(p.ValueBCN[1], 3);
    EXPECT_EQ(p.ValueBCN[3], 8);
    // Entry 127 holds the byte 255 - 127 = 128, and 128 / 128 is 1.
    EXPECT_DOUBLE_EQ(p.ValuePCN[127], 1.0);
    EXPECT_DOUBLE_EQ(p.ValuePCN[0], 255 / 128.0);
    EXPECT_EQ(Parsed(MakeImage(0x54)).ValueStepRPM, 30);
}

TEST(CtpProgram, ParseFailuresKeepEarlierSteps) {
    // The default step byte 0x55 gives 40 and not the built-in 30, so the step column shows
    // whether the step was taken from the image.
    const auto withByte = [](int offset, int value, uint8_t step = 0x55) {
        QByteArray img = MakeImage(step);
        img[offset] = static_cast<char>(value);
        return img;
    };
    QByteArray noSig = MakeImage();
    noSig[0x2EB2] = 0;

    // Coordinate 0 left unset reads as 255: on the speed axis 255 * step is in range, so the
    // next node breaks the order; on the throttle axis 255 is out of range at once.
    const struct {
        QByteArray image;
        const char* error;
        int step;
        bool rpmParsed;
    } cases[] = {
        {noSig, "Не удалось определить шаг квантования.", 30, false},
        {withByte(0x2EB2 + 4, 0x56), "Не удалось определить шаг квантования.", 30, false},
        {withByte(0x613C, 1), "Неверный порядок диапазона квантования по оборотам.", 40, false},
        {withByte(0x7208, 1), "Первышен диапазон квантования по дроселю.", 40, true},
    };
    for (const auto& c : cases) {
        bool ok = true;
        TObjCtpProgram p = Parsed(c.image, &ok);
        EXPECT_FALSE(ok) << c.error;
        EXPECT_EQ(p.ParseError, QString::fromUtf8(c.error));
        EXPECT_EQ(p.ValueStepRPM, c.step) << c.error;
        // Node 1 read from the image is 16 * 1 * 40 = 640; 720 is the built-in value.
        EXPECT_EQ(p.ValueRPM[1], c.rpmParsed ? 640 : 720) << c.error;
        EXPECT_EQ(p.ValueDros[1], 2) << "a failing step leaves its own field";
        EXPECT_EQ(p.ValueBCN[0], 133) << "tables are not read after a failure";
    }
}

TEST(CtpProgram, InvertQuantTable) {
    uint8_t identity[256];
    for (int n = 0; n < 256; ++n)
        identity[n] = static_cast<uint8_t>(n);
    // The table maps an input to a coordinate and the result maps back. The second argument is the
    // last input, one less than the number of entries.
    const auto r = TObjCtpProgram::InvertQuantTable(identity, 255);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(r[x], x);

    // Coordinate 32 falls between the hits at 31 (input 10) and 33 (input 11): 10.5 rounds up.
    uint8_t t[101];
    // Input 0 starts at 21, and from input 11 on the coordinates rise by 3. The cap is reached at
    // input 85; without it input 100 would give 300, which wraps to 44 in a byte and breaks the
    // rising order.
    for (int n = 0; n <= 100; ++n)
        t[n] = static_cast<uint8_t>(n <= 10 ? n + 21 : std::min(255, 33 + (n - 11) * 3));
    const auto s = TObjCtpProgram::InvertQuantTable(t, 100);
    EXPECT_EQ(s[31], 10);
    EXPECT_EQ(s[33], 11);
    EXPECT_EQ(s[32], 11);
    EXPECT_EQ(s[0], 255); // entry 0 above 0 leaves coordinate 0 unset

    // Equal consecutive nodes pass the order check; a strict decrease fails it.
    uint8_t flat[256];
    for (int n = 0; n < 256; ++n)
        flat[n] = static_cast<uint8_t>(n < 128 ? n : 255);
    // Inputs 128 to 255 all share coordinate 255, and the expected result there is the last of
    // them.
    const auto f = TObjCtpProgram::InvertQuantTable(flat, 255);
    EXPECT_EQ(f[255], 255);
    EXPECT_EQ(f[127], 127);
}

TEST(CtpProgram, RealFirmwareImages) {
    ORVALIS_REQUIRE_REALDATA();
    const QString dir = RealDataDir() + QStringLiteral("firmware/");
    TObjCtpProgram i205(dir + QStringLiteral("cmgt_dm_bir_olt__i205dm53.bir"));
    ASSERT_TRUE(i205.Loaded());
    ASSERT_TRUE(i205.Parse()) << i205.ParseError.toStdString();
    const TObjCtpProgram defaults;
    EXPECT_EQ(i205.ValueStepRPM, 30);
    EXPECT_EQ(i205.ValueRPM, defaults.ValueRPM);
    EXPECT_EQ(i205.ValueDros, defaults.ValueDros);
    EXPECT_EQ(i205.ProgName, QStringLiteral("cmgt_dm_bir_olt__i205dm53.bir"));

    TObjCtpProgram j7es(dir + QStringLiteral("cmgt_j7es__j7es.bin"));
    ASSERT_TRUE(j7es.Parse()) << j7es.ParseError.toStdString();
    EXPECT_EQ(j7es.ValueStepRPM, 40);
    // Starts at 1 because each node is compared with the one before it; equal neighbours are
    // allowed, as in the order check of the parser.
    for (int i = 1; i < 16; ++i)
        EXPECT_GE(j7es.ValueRPM[i], j7es.ValueRPM[i - 1]);

    TObjCtpProgram packed(dir + QStringLiteral("cmgt_dm_bir_olt__j7es_packed_42058.bin"));
    EXPECT_FALSE(packed.Loaded());
    EXPECT_TRUE(packed.FlagErrorPacked);
    EXPECT_EQ(
        packed.ParseError,
        QStringLiteral("Файл прошивки имеет не верный размер. Скорее всего он упакован CTP."));
}
