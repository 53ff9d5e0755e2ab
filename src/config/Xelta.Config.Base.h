#pragma once

#include <QString>

#include <memory>

class TIniFile;

// Base of every settings object: owns the INI file object of its file.
class TXeltaConfigBase
{
public:
    explicit TXeltaConfigBase(const QString &AArchivo);
    virtual ~TXeltaConfigBase();
    TXeltaConfigBase(const TXeltaConfigBase &) = delete;
    TXeltaConfigBase &operator=(const TXeltaConfigBase &) = delete;

    TIniFile *INIConfig() const { return FINIConfig.get(); }
    const QString &Archivo() const { return FArchivo; }

protected:
    std::unique_ptr<TIniFile> FINIConfig;

private:
    QString FArchivo;
};
