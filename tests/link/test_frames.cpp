// Frame building and the answer checks, from bytes only: no port, no thread.
#include "TestSupport.h"
#include "UComLog.h"
#include "UDiagnosticExchange.h"
#include "UDiagnosticFrame.h"
#include "UFuncHex.h"
#include "UObjDiagnosticThread.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {
std::vector<uint8_t> Bytes(const QString& hex) {
    const THexToArray a = HexToArray(hex);
    return {a.begin(), a.end()};
}

std::vector<uint8_t> Wire(const TDiagnosticFrame& f) {
    const TFrameBytes b = FrameToBytes(f);
    return {b.Bytes.begin(), b.Bytes.begin() + b.Count};
}

// Bytes as a port would deliver them; a read beyond the end times out.
class TByteList : public IByteSource {
public:
    explicit TByteList(const std::vector<uint8_t>& bytes) : Queue(bytes.begin(), bytes.end()) {}
    bool ReadBytes(int Count, uint8_t* Out, QString& LastError) override {
        LargestRead = std::max(LargestRead, Count);
        if (static_cast<int>(Queue.size()) < Count) {
            LastError = QStringLiteral("Таймаут чтения");
            return false;
        }
        for (int i = 0; i < Count; ++i) {
            Out[i] = Queue.front();
            Queue.pop_front();
        }
        return true;
    }
    std::deque<uint8_t> Queue;
    int LargestRead = 0;
};
} // namespace

TEST(Frames, RequestsSerializeToTheirWireBytes) {
    struct Case {
        uint8_t Service;
        const char* Data;
        const char* Wire;
    };
    const Case cases[] = {
        {0x81, "", "81 10 F1 81 03"},            // StartCommunication
        {0x21, "01", "82 10 F1 21 01 A5"},       // live data
        {0x82, "", "81 10 F1 82 04"},            // StopCommunication
        {0x10, "81 0A", "83 10 F1 10 81 0A 1F"}, // session at the standard speed
        {0x10, "81 26", "83 10 F1 10 81 26 3B"}, // session at 38400 (seen on a real unit)
        {0x20, "", "81 10 F1 20 A2"},            // StopDiagnosticSession (seen on a real unit)
    };
    for (const Case& c : cases) {
        const TDiagnosticFrame f =
            BuildRequest(c.Service, QString::fromLatin1(c.Data), kTesterAddress, kEcuAddress);
        EXPECT_EQ(f.Valid, 1);
        EXPECT_EQ(f.LongLength, 0);
        EXPECT_EQ(Wire(f), Bytes(QString::fromLatin1(c.Wire))) << c.Wire;
        EXPECT_EQ(f.Checksum, Wire(f).back());
    }
}

TEST(Frames, SixtyThreeDataBytesUseTheLengthByte) {
    QString data;
    for (int i = 0; i < 63; ++i)
        data += QStringLiteral("01 ");
    const TDiagnosticFrame f = BuildRequest(0x23, data, kTesterAddress, kEcuAddress);
    EXPECT_EQ(f.LongLength, 1);
    EXPECT_EQ(f.Format, 0x80);
    EXPECT_EQ(f.Length, 63);
    const std::vector<uint8_t> w = Wire(f);
    ASSERT_EQ(w.size(), 4u + 1 + 63 + 1);
    EXPECT_EQ(w[3], 0x40);
    EXPECT_EQ(w[4], 0x23);
    EXPECT_EQ(w.back(), SumBytes(w.data(), static_cast<int>(w.size()) - 1));

    const TDiagnosticFrame shorter = BuildRequest(0x23, data.left(62 * 3), 0xF1, 0x10);
    EXPECT_EQ(shorter.LongLength, 0);
    EXPECT_EQ(shorter.Format, 0x80 | 63);
}

TEST(Frames, OversizedRequestsAreCutToFitTheWire) {
    QString data;
    for (int i = 0; i < 300; ++i)
        data += QStringLiteral("FF");
    const TDiagnosticFrame f = BuildRequest(0x23, data, kTesterAddress, kEcuAddress);
    EXPECT_EQ(f.Length, 250);
    EXPECT_EQ(FrameToBytes(f).Count, 256);
}

TEST(Frames, AccumulatorKeepsAtMost255Bytes) {
    TDiagnosticData buffer{};
    uint32_t length = 0;
    std::vector<uint8_t> chunk(200);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<uint8_t>(i);
    AppendBytes(buffer, length, chunk.data(), 200);
    AppendBytes(buffer, length, chunk.data(), 200);
    EXPECT_EQ(length, 255u);
    EXPECT_EQ(buffer[199], 199);
    EXPECT_EQ(buffer[200], 0);
    EXPECT_EQ(buffer[254], 54);
    EXPECT_EQ(buffer[255], 0); // never written

    uint32_t want = 10;
    const TDiagnosticData taken = TakeBytes(buffer, length, want);
    EXPECT_EQ(want, 10u);
    EXPECT_EQ(taken[9], 9);
    EXPECT_EQ(taken[10], 0);
    EXPECT_EQ(length, 245u);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[245], 0); // the freed tail is zero

    want = 1000;
    TakeBytes(buffer, length, want);
    EXPECT_EQ(want, 245u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer[0], 0);
}

TEST(Frames, SpeedCodes) {
    EXPECT_EQ(SpeedCode(10400), 0x0A);
    EXPECT_EQ(SpeedCode(38400), 0x26);
    EXPECT_EQ(SpeedCode(57600), 0x39);
    EXPECT_EQ(SpeedCode(19200), 0);
}

// One table of answers after the echo of a live-data or StartCommunication request.
TEST(Exchange, AnswersAreCheckedInOrder) {
    const TDiagnosticFrame start = BuildRequest(0x81, QString(), kTesterAddress, kEcuAddress);
    const TDiagnosticFrame live =
        BuildRequest(0x21, QStringLiteral("01"), kTesterAddress, kEcuAddress);
    QString block128 = QStringLiteral("61");
    for (int i = 1; i < 128; ++i)
        block128 += QStringLiteral(" 00");
    const std::vector<uint8_t> long128 = [&] {
        std::vector<uint8_t> b = Bytes(QStringLiteral("80 F1 10 80 ") + block128);
        b.push_back(SumBytes(b.data(), static_cast<int>(b.size())));
        return b;
    }();
    const std::vector<uint8_t> long129 = [&] {
        std::vector<uint8_t> b = Bytes(QStringLiteral("80 F1 10 81 ") + block128 + " 00");
        b.push_back(SumBytes(b.data(), static_cast<int>(b.size())));
        return b;
    }();

    struct Case {
        const char* Name;
        const TDiagnosticFrame* Request;
        std::vector<uint8_t> Answer; // after the echo
        const char* Error;           // empty: accepted
    };
    const std::vector<Case> cases = {
        {"short answer", &start, Bytes("83 F1 10 C1 6B 8F 3F"), ""},
        {"checksum off by one", &start, Bytes("83 F1 10 C1 6B 8F 40"),
         "Не верная контрольная сумма (64/63)"},
        {"format C1", &start, Bytes("C1 F1 10 C1 6B 8F 3F"), "Первый байт не верен"},
        {"format 00", &start, Bytes("00 F1 10 C1 6B 8F 3F"), "Первый байт не верен"},
        {"length byte 0", &live, Bytes("80 F1 10 00 61 01"), "Не верная длинна сообщения (0)"},
        {"length byte 129", &live, long129, "Не верная длинна сообщения (129)"},
        {"length byte 128", &live, long128, ""},
        {"negative answer", &live, Bytes("83 F1 10 7F 21 12 36"), "Ошибка ЭБУ (21)"},
        {"positive answer to another service", &live, Bytes("82 F1 10 50 81 54"),
         "Не верный байт типа сообщения"},
        {"nothing after the echo",
         &live,
         {},
         "Не удалось прочитать первые 3 байта заголовка (Таймаут чтения)"},
        {"no length byte", &live, Bytes("80 F1 10"), "Таймаут чтения"},
        {"truncated body", &live, Bytes("80 F1 10 26 61 01 79"),
         "Не удалось прочитать остальное сообщение (Таймаут чтения)"},
        {"no checksum", &start, Bytes("83 F1 10 C1 6B 8F"),
         "Не удалось прочитать контрольную сумму (Таймаут чтения)"},
        {"garbage before the answer", &start, Bytes("13 83 F1 10 C1 6B 8F 3F"),
         "Первый байт не верен"},
        {"bytes after the frame stay unread", &start, Bytes("83 F1 10 C1 6B 8F 3F 55 AA"), ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> onWire = Wire(*c.Request); // the adapter's echo
        onWire.insert(onWire.end(), c.Answer.begin(), c.Answer.end());
        TByteList source(onWire);
        TDiagnosticFrame answer;
        TFrameBytes answerBytes;
        QString error;
        const bool ok = ReadAnswer(source, *c.Request, FrameToBytes(*c.Request).Count, answer,
                                   answerBytes, error);
        EXPECT_EQ(ok, QString::fromUtf8(c.Error).isEmpty()) << c.Name;
        EXPECT_EQ(error, QString::fromUtf8(c.Error)) << c.Name;
        EXPECT_EQ(answer.Valid, ok ? 1 : 0) << c.Name;
    }
}

TEST(Exchange, AcceptedAnswersCarryTheirBytesFromTheServiceOn) {
    const TDiagnosticFrame live =
        BuildRequest(0x21, QStringLiteral("01"), kTesterAddress, kEcuAddress);
    // The live-data answer as real units send it: format 80 and a length byte.
    std::vector<uint8_t> answer =
        Bytes(QStringLiteral("80 F1 10 26 ") +
              "61 01 79 92 12 c3 00 00 00 00 81 80 00 15 55 21 21 8c 14 00 99 54 80 87 d3 01 6c 00 "
              "52 02 2d 00 ff ff 2b c8 51 01");
    answer.push_back(SumBytes(answer.data(), static_cast<int>(answer.size())));
    std::vector<uint8_t> onWire = Wire(live);
    onWire.insert(onWire.end(), answer.begin(), answer.end());
    TByteList source(onWire);
    TDiagnosticFrame frame;
    TFrameBytes bytes;
    QString error;
    ASSERT_TRUE(ReadAnswer(source, live, 6, frame, bytes, error)) << error.toStdString();
    EXPECT_EQ(frame.LongLength, 1);
    EXPECT_EQ(frame.Length, 38);
    EXPECT_EQ(frame.Service, 0x61);
    EXPECT_EQ(frame.Data[0], 0x61);
    EXPECT_EQ(frame.Data[37], 0x01);
    EXPECT_EQ(frame.Data[38], 0x00);
    EXPECT_EQ(bytes.Count, static_cast<int>(answer.size()));
    EXPECT_EQ(std::vector<uint8_t>(bytes.Bytes.begin(), bytes.Bytes.begin() + bytes.Count), answer);
}

TEST(Exchange, ShortAnswerKeepsTheLengthInTheFormatByte) {
    const TDiagnosticFrame start = BuildRequest(0x81, QString(), kTesterAddress, kEcuAddress);
    std::vector<uint8_t> onWire = Wire(start);
    for (uint8_t b : Bytes("83 F1 10 C1 6B 8F 3F"))
        onWire.push_back(b);
    TByteList source(onWire);
    TDiagnosticFrame frame;
    TFrameBytes bytes;
    QString error;
    ASSERT_TRUE(ReadAnswer(source, start, 5, frame, bytes, error));
    EXPECT_EQ(frame.LongLength, 0);
    EXPECT_EQ(frame.Format, 0x83);
    EXPECT_EQ(frame.Length, 3);
    EXPECT_EQ(frame.Checksum, 0x3F);
}

// The longest requests BuildRequest makes (248 to 250 data bytes) once overran the echo buffer,
// and asked one read for more than the receive accumulator can ever hold.
TEST(Exchange, EchoOfTheLongestRequestsIsDroppedWithinTheReadBound) {
    for (int n : {0, 62, 63, 246, 247, 248, 249, 250}) {
        const TDiagnosticFrame request = BuildRequest(
            0x3B, QString(QStringLiteral("A5 ")).repeated(n), kTesterAddress, kEcuAddress);
        std::vector<uint8_t> onWire = Wire(request);
        const int size = static_cast<int>(onWire.size());
        for (uint8_t b : Bytes("82 F1 10 7B 01 FF"))
            onWire.push_back(b);
        TByteList source(onWire);
        TDiagnosticFrame frame;
        TFrameBytes bytes;
        QString error;
        EXPECT_TRUE(ReadAnswer(source, request, size, frame, bytes, error))
            << n << ": " << error.toStdString();
        EXPECT_EQ(frame.Service, 0x7B) << n;
        EXPECT_TRUE(source.Queue.empty()) << n;
        EXPECT_LE(source.LargestRead, kMaxReadBytes) << n;
    }
}

TEST(ComLog, LinesAndTheEmptyLineAfterAnswers) {
    const uint8_t request[] = {0x81, 0x10, 0xF1, 0x81, 0x03};
    EXPECT_EQ(ComLogLine(QStringLiteral("Запрос"), request, 5),
              QStringLiteral("Запрос: 81 10 F1 81 03 "));
    const TDiagnosticFrame debug =
        TObjDiagnosticThread::DebugAnswer(BuildRequest(0x81, QString(), 0xF1, 0x10));
    const TFrameBytes wire = FrameToBytes(debug);
    // Format 00, F1, 10, the service, the canned bytes (service again) and their checksum.
    EXPECT_EQ(ComLogLine(QStringLiteral("Дебаг, ответ"), wire.Bytes.data(), wire.Count),
              QStringLiteral("Дебаг, ответ: 00 F1 10 C1 C1 6B 8F 7D "));
}

TEST(DebugAnswers, CannedBlocks) {
    const TDiagnosticFrame live = TObjDiagnosticThread::DebugAnswer(
        BuildRequest(0x21, QStringLiteral("01"), kTesterAddress, kEcuAddress));
    EXPECT_EQ(live.Service, 0x61);
    EXPECT_EQ(live.Length, 38);
    EXPECT_EQ(live.Data[0], 0x61);
    EXPECT_EQ(live.Data[1], 0x01);
    EXPECT_EQ(live.Data[2], 0x79);
    EXPECT_EQ(live.Data[3], 0x92);
    EXPECT_EQ(live.Target, 0xF1);
    EXPECT_EQ(live.Source, 0x10);
    const TDiagnosticFrame stop =
        TObjDiagnosticThread::DebugAnswer(BuildRequest(0x20, QString(), 0xF1, 0x10));
    EXPECT_EQ(stop.Service, 0x60);
    EXPECT_EQ(stop.Length, 1);
}

// Live-data payloads logged from real units, framed as those units send them (format 80 and a
// length byte), pass the reader whole.
TEST(Exchange, RealLiveDataPayloadsPassTheReader) {
    ORVALIS_REQUIRE_REALDATA();
    const QDir traces(RealDataDir() + QStringLiteral("/traces"));
    int payloads = 0;
    for (const QString& name : traces.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile file(traces.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.startsWith(QStringLiteral("61 01 "))) continue;
            const std::vector<uint8_t> payload = Bytes(line);
            std::vector<uint8_t> answer = {0x80, 0xF1, 0x10, static_cast<uint8_t>(payload.size())};
            answer.insert(answer.end(), payload.begin(), payload.end());
            answer.push_back(SumBytes(answer.data(), static_cast<int>(answer.size())));
            const TDiagnosticFrame live =
                BuildRequest(0x21, QStringLiteral("01"), kTesterAddress, kEcuAddress);
            std::vector<uint8_t> onWire = Wire(live);
            onWire.insert(onWire.end(), answer.begin(), answer.end());
            TByteList source(onWire);
            TDiagnosticFrame frame;
            TFrameBytes bytes;
            QString error;
            ASSERT_TRUE(ReadAnswer(source, live, 6, frame, bytes, error))
                << name.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(frame.Length, payload.size());
            EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.Data.begin()));
            ++payloads;
        }
    }
    EXPECT_GE(payloads, 2);
}
