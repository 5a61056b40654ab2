// The text codec on any bytes: a decoded text written again reads back the same, nothing of a
// Windows-1251 text is lost, and lines split and joined stay the same lines.
#include "FuzzSupport.h"
#include "TextCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = DecodeText(bytes);

    const bool bom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                     bytes.startsWith("\xFE\xFF");
    if (!bom && !IsUtf8WithNonAscii(bytes.constData(), bytes.size())) {
        // Windows-1251 (or ASCII): one character per byte, every byte back as it was.
        FUZZ_CHECK(text.size() == bytes.size());
        QByteArray back;
        FUZZ_CHECK(EncodeCp1251(text, back));
        FUZZ_CHECK(back == bytes);
    }

    // What we write reads back as the same text (a broken UTF-16 input aside).
    if (text.isValidUtf16() && !text.contains(QChar::ReplacementCharacter)) {
        bool utf8 = false;
        const QByteArray written = EncodeText(text, &utf8);
        FUZZ_CHECK(DecodeText(written) == text);
    }

    const QStringList lines = SplitLines(text);
    FUZZ_CHECK(SplitLines(JoinLinesCrLf(lines)) == lines);
    return 0;
}
