#pragma once

#include <string>

// Where an installed program keeps its settings, its crypt library and its
// shipped data. Plain C++ (no Qt), so that the crypt library follows the same
// rule as the program. Every folder answered ends in "/".
namespace InstallPaths {

// The folder a setting resolves to: AEnvValue when non-empty (made absolute
// against the working folder), else AFixed when non-empty, else AFallback.
std::string Resolve(const char *AEnvValue, const std::string &AFixed, const std::string &AFallback);

// Folders fixed when the program was built (empty in a development build,
// which keeps everything beside the executable).
std::string FixedSettingsDir();
std::string FixedLibraryDir();
std::string FixedDataDir();

// The settings folder: CORVANA_CONFIG_DIR, else the fixed folder, else
// AFallback (the executable's folder).
std::string SettingsDir(const std::string &AFallback);

} // namespace InstallPaths
