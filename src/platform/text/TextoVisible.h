#pragma once

#include <QByteArray>
#include <QString>

// Text that came from a server or a file, made safe for a terminal: every
// control character (C0, DEL, C1 such as CSI) and every mark that reorders
// the text around it is written as an escape. The text output and the JSON
// output escape the same characters, from one list.
namespace TextoVisible {

// Whether the character is one that is escaped.
bool Escapado(char16_t AChar);

// The text with each such character as "\b", "\f", "\n", "\r", "\t" or
// "\uXXXX", as JSON writes them.
QString Texto(const QString &ATexto);

// A JSON document (UTF-8, as QJsonDocument writes it, which escapes C0
// characters only) with the other escaped characters as "\uXXXX" too: they
// can only stand inside strings, where the escape means the same character.
QString Json(const QByteArray &AJson);

} // namespace TextoVisible
