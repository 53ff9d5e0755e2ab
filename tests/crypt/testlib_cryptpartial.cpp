// Stands in for the crypt library with only some of its exports: Encrypt
// always fails with its own message, Md5 answers a fixed text, the others
// are missing.
#include <cstdlib>
#include <cstring>

namespace {
int Give(char **result, const char *AText, int ACode)
{
    *result = static_cast<char *>(std::malloc(std::strlen(AText) + 1));
    std::strcpy(*result, AText);
    return ACode;
}
} // namespace

extern "C" __attribute__((visibility("default"))) int Encrypt(char **result, const char *)
{
    return Give(result, "Clave rechazada por la biblioteca de prueba: \xC3\xB1 \xE2\x82\xAC \"x\"\nl\xC3\xADnea 2", 7);
}

extern "C" __attribute__((visibility("default"))) int Md5(char **result, const char *)
{
    return Give(result, "partial-library", 0);
}
