/*
 * Builds the settings base: an INI file object on the given path, with the path kept.
 */
#include "Xelta.Config.Base.h"

#include "platform/ini/IniFiles.h"

TXeltaConfigBase::TXeltaConfigBase(const QString &AArchivo)
    : FINIConfig(std::make_unique<TIniFile>(AArchivo))
    , FArchivo(AArchivo)
{
}

TXeltaConfigBase::~TXeltaConfigBase() = default;
