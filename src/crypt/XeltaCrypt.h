#pragma once

// The crypt library's exports. Texts are UTF-8. The library allocates *result
// with malloc and the caller releases it with free. 0 means success; any other
// value means *result holds the error message.
#if defined(__GNUC__)
#define XELTACRYPT_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define XELTACRYPT_EXPORT extern "C"
#endif

XELTACRYPT_EXPORT int Encrypt(char **result, const char *input);
XELTACRYPT_EXPORT int Decrypt(char **result, const char *input);
XELTACRYPT_EXPORT int Md5(char **result, const char *input);
XELTACRYPT_EXPORT int EncodeBase64(char **result, const char *input);
XELTACRYPT_EXPORT int DecodeBase64(char **result, const char *input);
