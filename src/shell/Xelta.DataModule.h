#pragma once

#include <QObject>

class TFDConnection;

// A data module that lends its database connection to other data modules.
class IDataModuleConnection
{
public:
    virtual ~IDataModuleConnection() = default;
    // Puts this module's connection on ADataModule's queries and tables.
    virtual void SetConnection(QObject *ADataModule) = 0;
};

#define IDataModuleConnection_iid "{455D51C5-F1E5-423E-98DF-AFFB32F1FEE9}"
Q_DECLARE_INTERFACE(IDataModuleConnection, IDataModuleConnection_iid)

class TDataModuleConnection
{
public:
    TDataModuleConnection() = delete;
    // Every query or table (or descendant of one) among ADataModule's own
    // components, in order, gets AConnection; other components are left
    // alone.
    static void SetConnection(QObject *ADataModule, TFDConnection *AConnection);
};
