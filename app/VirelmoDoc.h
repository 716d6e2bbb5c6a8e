// CVirelmoDoc: the program's document. It holds nothing: the view does all the work, and the
// document exists so that New, Open and Save behave as in any document-based program.
#pragma once

#include "Document.h"

class CVirelmoDoc : public CDocument
{
public:
    BOOL OnNewDocument() override;
    // Reads and writes nothing.
    void Serialize(QIODevice* pFile, bool bStoring) override;
};
