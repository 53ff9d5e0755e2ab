// Child program for the crypt tests: runs one TXeltaCrypt operation on its
// second argument and prints "OK" and the result, or the exception's class
// name, code and message, each on its own line.
// With the single argument "-" it runs one operation per line of standard
// input ("operation<TAB>text") in this one process and answers each with one
// line "kind<TAB>code<TAB>result or message" (line breaks written as \n).
#include "config/Xelta.Crypt.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

struct Outcome
{
    QString kind;
    QString code;
    QString text;
};

Outcome Run(const char *AOp, const QString &AInput, bool &AKnown)
{
    AKnown = true;
    try {
        QString result;
        if (!std::strcmp(AOp, "Encrypt"))
            result = TXeltaCrypt::Encrypt(AInput);
        else if (!std::strcmp(AOp, "Decrypt"))
            result = TXeltaCrypt::Decrypt(AInput);
        else if (!std::strcmp(AOp, "Md5"))
            result = TXeltaCrypt::Md5(AInput);
        else if (!std::strcmp(AOp, "EncodeBase64"))
            result = TXeltaCrypt::EncodeBase64(AInput);
        else if (!std::strcmp(AOp, "DecodeBase64"))
            result = TXeltaCrypt::DecodeBase64(AInput);
        else
            AKnown = false;
        return {QStringLiteral("OK"), QString(), result};
    } catch (const EOSError &e) {
        return {e.ClassName(), QString::number(e.ErrorCode()), e.Message()};
    } catch (const Exception &e) {
        return {e.ClassName(), QStringLiteral("-"), e.Message()};
    }
}

void Print(const QString &AText)
{
    const QByteArray utf8 = AText.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    bool known = false;
    if (argc == 2 && !std::strcmp(argv[1], "-")) {
        std::string line;
        while (std::getline(std::cin, line)) {
            const size_t tab = line.find('\t');
            const std::string op = line.substr(0, tab);
            const QString input = tab == std::string::npos ? QString() : QString::fromUtf8(line.substr(tab + 1));
            const Outcome o = Run(op.c_str(), input, known);
            if (!known)
                return 2;
            QString text = o.text;
            text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            Print(o.kind + QLatin1Char('\t') + o.code + QLatin1Char('\t') + text);
            std::fflush(stdout);
        }
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: helper_crypt Encrypt|Decrypt|Md5|EncodeBase64|DecodeBase64 text\n"
                    "       helper_crypt -\n",
                    stderr);
        return 2;
    }
    const Outcome o = Run(argv[1], QString::fromUtf8(argv[2]), known);
    if (!known)
        return 2;
    Print(o.kind);
    if (o.kind != QLatin1String("OK"))
        Print(o.code);
    Print(o.text);
    return o.kind == QLatin1String("OK") ? 0 : 1;
}
