// Reading a million-line log of another diagnostic program: 85 columns in Windows-1251 with
// ";", decimal points and да/нет flags, of which 36 fill the sample and the rest (trip data,
// error flags, "АЦП" voltages, a row counter) are skipped.
#include "TextCodec.h"
#include "UObjFileLogImport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>

namespace {
constexpr int kForeignLines = 1000000;

// Captions of the columns that fill the sample, in the order the row loop writes their values, so
// an entry moved here needs the same move there. The double backslash puts a single one in the
// file, so some units are spelled with "\" and others with "/".
const char* const kMapped[] = {
    "Время (сек)",
    "Температура охлаждающей жидкости (°C)",
    "Соотношение воздух/топливо",
    "Положение дроссельной заслонки (%)",
    "Обороты двигателя (об/мин)",
    "Обороты холостого хода (об/мин)",
    "Желаемое положение регулятора холостого хода (шаг)",
    "Текущее положение регулятора ХХ (шаг)",
    "Коэффициент коррекции длительности впрыска топлива",
    "Угол опережения зажигания (°ПКВ)",
    "Скорость автомобиля (км\\ч)",
    "Напряжение бортсети (В)",
    "Желаемые обороты холостого хода (об\\мин)",
    "Напряжение на датчике кислорода (В)",
    "Длительность импульса впрыска (мсек)",
    "Массовый расход воздуха (кг\\ч)",
    "Цикловой расход воздуха (мг\\такт)",
    "Часовой расход топлива (л\\час)",
    "Путевой расход топлива (л\\100км)",
};
const char* const kMappedFlags[] = {
    "Флаг выключения двигателя",
    "Флаг холостого хода",
    "Флаг обогащения по мощности",
    "Флаг блокировки подачи топлива",
    "Флаг зоны регулирования по датчику кислорода",
    "Флаг попадания в зону детонации",
    "Флаг продувки адсорбера",
    "Флаг сохранения результатов обучения по датчику кислорода",
    "Флаг наличия холостого хода в прошлом цикле вычислений",
    "Флаг разрешения блокировки выхода из режима холостого хода",
    "Флаг попадания в зону детонации в прошлом цикле вычислений",
    "Флаг продувки адсорбера в прошлом цикле вычислений",
    "Флаг Обнаружена детонация",
    "Флаг прошлого состояния датчика кислорода",
    "Флаг текущего состояния датчика кислорода",
    "Флаг готовности датчика кислорода",
    "Флаг разрешения нагрева датчика кислорода",
};
// These two bring the row to 85 columns: 1 counter + 19 mapped values + 1 trip distance + 17
// mapped flags + 41 other flags + 6 voltages.
constexpr int kOtherFlags = 41;
constexpr int kAdc = 6;

// std::to_chars ignores the locale and writes no terminator, so the length comes from the returned
// end pointer. 24 bytes hold any int64_t with its sign.
void Append(QByteArray& out, int64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

// A fixed-point number with `decimals` digits after the point.
void AppendFixed(QByteArray& out, int64_t scaled, int decimals) {
    // Splits the number by 10^decimals and fills the fraction from its last digit backwards, which
    // keeps leading zeros: 1005 with 3 decimals gives unit 1000, whole part 1, fraction 5, and so
    // "1.005". The value must not be negative, and decimals must not exceed the 8 bytes of the
    // digit buffer.
    int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    Append(out, scaled / unit);
    out += '.';
    char digits[8];
    int64_t frac = scaled % unit;
    for (int i = decimals - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    out.append(digits, decimals);
}

// Writes the log on the first call and returns the same path afterwards. The folder is static too,
// so the file lasts until the process ends. A failed open leaves an empty path, which later calls
// return as well.
const QString& ForeignLogFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("million.csv"));
        // This first column holds the row number counted from 1; the seconds stand in the next
        // one, the first of kMapped.
        QStringList captions{QStringLiteral("Время")};
        for (const char* c : kMapped)
            captions << QString::fromUtf8(c);
        captions << QStringLiteral("Пробег за поездку (км)");
        for (const char* c : kMappedFlags)
            captions << QString::fromUtf8(c);
        for (int i = 1; i <= kOtherFlags; ++i)
            captions << QStringLiteral("Флаг ошибки %1").arg(i);
        for (int i = 1; i <= kAdc; ++i)
            captions << QStringLiteral("АЦП канала %1 (В)").arg(i);
        QByteArray header;
        EncodeCp1251(captions.join(u';'), header);

        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) return QString();
        f.write(header + '\n');
        // Already Windows-1251 bytes, because the rows are put together as raw bytes and only the
        // header goes through EncodeCp1251.
        const QByteArray yes = "\xE4\xE0", no = "\xED\xE5\xF2";
        std::mt19937 rng(5);
        QByteArray out;
        for (int k = 0; k < kForeignLines; ++k) {
            // One draw per row feeds all its pseudo-random fields, and the fixed seed gives the
            // same rows in every run.
            const uint32_t r = rng();
            Append(out, k + 1);
            out += ';';
            // Rows are 0.11 s apart: k = 250 gives 2750 hundredths, written as "27.50".
            AppendFixed(out, k * 11, 2); // seconds
            out += ';';
            Append(out, 60 + r % 40); // coolant
            out += ';';
            AppendFixed(out, 130 + r % 30, 1); // mixture
            out += ';';
            Append(out, r % 101); // throttle
            out += ';';
            Append(out, 700 + r % 6000); // RPM
            out += ';';
            out += "850;30;31;";
            AppendFixed(out, 900 + r % 200, 3); // coefficient
            out += ';';
            AppendFixed(out, r % 400, 1); // ignition angle
            out += ';';
            Append(out, r % 140); // speed
            out += ";14.1;850;";
            AppendFixed(out, r % 1000, 3); // oxygen sensor
            out += ';';
            AppendFixed(out, 1000 + r % 20000, 3); // injection
            out += ';';
            AppendFixed(out, 50 + r % 3000, 1); // air mass
            out += ';';
            AppendFixed(out, 400 + r % 4000, 1); // air per cycle
            out += ";1.9;6.4;";
            // Integer division moves the distance on by 0.001 every 100 rows, up to 9.999 in the
            // last ones.
            AppendFixed(out, k / 100, 3); // trip
            // The count must equal the number of entries in kMappedFlags, or the columns after it
            // no longer stand under their captions. Flag i takes bit i of the draw.
            for (int i = 0; i < 17; ++i) {
                out += ';';
                out += (r >> i) & 1 ? yes : no;
            }
            for (int i = 0; i < kOtherFlags; ++i) {
                out += ';';
                out += no;
            }
            for (int i = 0; i < kAdc; ++i) {
                out += ';';
                AppendFixed(out, (r >> (i * 4)) % 5000, 3);
            }
            out += '\n';
            // Rows go to the file in pieces of about 4 MiB, so the whole log is never held in
            // memory; the write after the loop takes the remainder.
            if (out.size() > (1 << 22)) {
                f.write(out);
                out.clear();
            }
        }
        f.write(out);
        return p;
    }();
    return path;
}

void BM_ReadForeignLog(benchmark::State& state) {
    // Fetched before the loop, so generating the log stays out of the timing.
    const QString& path = ForeignLogFile();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    size_t samples = 0;
    uint32_t rejected = 0;
    QString layout;
    for (auto _ : state) {
        const TObjFileLogImport reader(path, false);
        samples = static_cast<size_t>(reader.GetLogList().ItemCount());
        rejected = reader.GetCountErrorImported();
        layout = reader.GetLayoutName();
        benchmark::DoNotOptimize(samples);
    }
    // A misread log could still give a good time, so the run counts as failed unless a layout was
    // recognised and every row became a sample.
    if (layout.isEmpty() || samples != kForeignLines)
        state.SkipWithError("the log was not read as another program's");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kForeignLines);
    state.counters["lines"] = static_cast<double>(samples);
    state.counters["rejected"] = rejected;
    state.counters["MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_ReadForeignLog)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
