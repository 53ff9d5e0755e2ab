/*
 * Hands AConnection to each query or table among ADataModule's direct children; a null ADataModule
 * leaves everything unchanged.
 */
#include "Xelta.DataModule.h"

#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"

void TDataModuleConnection::SetConnection(QObject *ADataModule, TFDConnection *AConnection)
{
    if (!ADataModule)
        return;
    for (QObject *component : ADataModule->children())
        if (auto *dataset = qobject_cast<TFDRdbmsDataSet *>(component))
            dataset->SetConnection(AConnection);
}
