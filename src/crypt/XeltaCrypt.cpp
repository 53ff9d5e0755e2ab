#include "XeltaCrypt.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Give(char **result, const std::string &AText, int ACode)
{
    char *p = static_cast<char *>(std::malloc(AText.size() + 1));
    if (!p)
        return 1;
    std::memcpy(p, AText.c_str(), AText.size() + 1);
    *result = p;
    return ACode;
}

} // namespace

XELTACRYPT_EXPORT int Md5(char **result, const char *input)
{
    if (!result)
        return 1;
    if (!input)
        input = "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(input, std::strlen(input), digest, &len, EVP_md5(), nullptr) != 1)
        return Give(result, "Md5: the digest could not be computed", 1);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0F];
    }
    return Give(result, out, 0);
}
