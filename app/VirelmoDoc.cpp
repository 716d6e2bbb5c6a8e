/*
 * Passes New to the base class and serializes nothing.
 */
#include "VirelmoDoc.h"

BOOL CVirelmoDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

void CVirelmoDoc::Serialize(QIODevice* /*pFile*/, bool /*bStoring*/) {}
