/*
 * The document keeps no content of its own, so Serialize is empty; what it adds is a guard on
 * saving.
 */
#include "app/VirelmoDoc.h"

#include "app/SoundFileCheck.h"
#include "platform/Dialogs.h"

#include <QDir>

BOOL CVirelmoDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

BOOL CVirelmoDoc::OnSaveDocument(const QString& strPathName)
{
    // Tested before the base class gets the path; FALSE tells the caller that nothing was saved.
    if (FileHoldsSound(strPathName)) {
        AfxMessageBox(QString::fromUtf8("В файле %1 записан звук, он не будет заменён.\n\n"
                                        "V - The file holds sound and is not replaced - 183.")
                          .arg(QDir::toNativeSeparators(strPathName)),
                      MB_OK);
        return FALSE;
    }
    return CDocument::OnSaveDocument(strPathName);
}

void CVirelmoDoc::Serialize(QIODevice* /*pFile*/, bool /*bStoring*/) {}
