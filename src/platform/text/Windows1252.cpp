/*
 * Converts between Windows-1252 bytes and text. Bytes 0x80 to 0x9F go through the KHigh table, and
 * every other byte equals its code point. Encoding reverses this with ByteOf, which also accepts
 * the C1 code points the table keeps for the undefined bytes, so decoding and then encoding
 * returns the same bytes.
 */
#include "Windows1252.h"

#include "Exceptions.h"
#include "Format.h"

namespace {

// Unicode of the bytes 0x80..0x9F.
constexpr char16_t KHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of a character, or -1 when it has none.
int ByteOf(char16_t AChar)
{
    if (AChar < 0x80 || (AChar >= 0xA0 && AChar <= 0xFF))
        return AChar;
    // A linear search of the 32 table entries: a match at index i gives byte 0x80 + i.
    for (int i = 0; i < 32; ++i)
        if (KHigh[i] == AChar)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace Windows1252 {

QString Decode(QByteArrayView ABytes)
{
    QString result(ABytes.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (const char c : ABytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? KHigh[b - 0x80] : char16_t(b));
    }
    return result;
}

bool Fits(QChar AChar)
{
    return ByteOf(AChar.unicode()) >= 0;
}

bool Fits(QStringView AText)
{
    for (const QChar c : AText)
        if (!Fits(c))
            return false;
    return true;
}

QByteArray Encode(QStringView AText)
{
    QByteArray result(AText.size(), Qt::Uninitialized);
    char *out = result.data();
    for (const QChar c : AText) {
        const int b = ByteOf(c.unicode());
        // The first character without a byte stops encoding with EConvertError, and no partial
        // result is returned.
        if (b < 0)
            throw EConvertError(Format(QStringLiteral("Character U+%.4x has no Windows-1252 code"),
                                       {int(c.unicode())}));
        *out++ = static_cast<char>(b);
    }
    return result;
}

} // namespace Windows1252
