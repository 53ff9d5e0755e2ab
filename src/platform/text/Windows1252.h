#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, the suite's code page (Qt has no converter for it). The five
// bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 control characters of the same value, as Windows does, so every byte
// sequence decodes and encodes back unchanged.
namespace Windows1252 {

QString Decode(QByteArrayView ABytes);

// Whether the character or every character of the text has a Windows-1252 byte.
bool Fits(QChar AChar);
bool Fits(QStringView AText);

// Raises EConvertError when a character does not fit; never substitutes '?'.
QByteArray Encode(QStringView AText);

} // namespace Windows1252
