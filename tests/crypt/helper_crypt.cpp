// Child program for the crypt tests: runs one TXeltaCrypt operation on its
// second argument and prints "OK" and the result, or the exception's class
// name, code and message, each on its own line.
#include "config/Xelta.Crypt.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

static void Print(const QString &AText)
{
    const QByteArray utf8 = AText.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: helper_crypt Encrypt|Decrypt|Md5|EncodeBase64|DecodeBase64 text\n", stderr);
        return 2;
    }
    const QString input = QString::fromUtf8(argv[2]);
    const char *op = argv[1];
    try {
        QString result;
        if (!std::strcmp(op, "Encrypt"))
            result = TXeltaCrypt::Encrypt(input);
        else if (!std::strcmp(op, "Decrypt"))
            result = TXeltaCrypt::Decrypt(input);
        else if (!std::strcmp(op, "Md5"))
            result = TXeltaCrypt::Md5(input);
        else if (!std::strcmp(op, "EncodeBase64"))
            result = TXeltaCrypt::EncodeBase64(input);
        else if (!std::strcmp(op, "DecodeBase64"))
            result = TXeltaCrypt::DecodeBase64(input);
        else
            return 2;
        Print(QStringLiteral("OK"));
        Print(result);
        return 0;
    } catch (const EOSError &e) {
        Print(e.ClassName());
        Print(QString::number(e.ErrorCode()));
        Print(e.Message());
    } catch (const Exception &e) {
        Print(e.ClassName());
        Print(QStringLiteral("-"));
        Print(e.Message());
    }
    return 1;
}
