/*
 * Picks each install folder in a fixed order: an environment value, then a folder fixed at build
 * time, then the caller's fallback. Each answer passes through WithSlash.
 */
#include "InstallPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Set by CMake on this file only (CORVANA_FIXED_*_DIR), so changing one
// rebuilds one file.
#ifndef CORVANA_FIXED_SETTINGS_DIR
#define CORVANA_FIXED_SETTINGS_DIR ""
#endif
#ifndef CORVANA_FIXED_LIBRARY_DIR
#define CORVANA_FIXED_LIBRARY_DIR ""
#endif
#ifndef CORVANA_FIXED_DATA_DIR
#define CORVANA_FIXED_DATA_DIR ""
#endif

namespace InstallPaths {

namespace {

std::string WithSlash(std::string APath)
{
    // An empty path stays empty and does not become "/".
    if (!APath.empty() && APath.back() != '/')
        APath += '/';
    return APath;
}

} // namespace

std::string Resolve(const char *AEnvValue, const std::string &AFixed, const std::string &AFallback)
{
    if (AEnvValue && *AEnvValue) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(AEnvValue, ec);
        // When the path cannot be made absolute, the value is kept as given. For example, "conf"
        // run in /srv gives "/srv/conf/".
        return WithSlash(ec ? std::string(AEnvValue) : absolute.string());
    }
    if (!AFixed.empty())
        return WithSlash(AFixed);
    return WithSlash(AFallback);
}

// An undefined macro gives "", which Resolve passes over in favour of AFallback.
std::string FixedSettingsDir() { return WithSlash(CORVANA_FIXED_SETTINGS_DIR); }
std::string FixedLibraryDir() { return WithSlash(CORVANA_FIXED_LIBRARY_DIR); }
std::string FixedDataDir() { return WithSlash(CORVANA_FIXED_DATA_DIR); }

std::string SettingsDir(const std::string &AFallback)
{
    return Resolve(std::getenv("CORVANA_CONFIG_DIR"), FixedSettingsDir(), AFallback);
}

} // namespace InstallPaths
