// CVirelmoDoc: the program's document. It holds nothing: the view does all the work, and the
// document exists so that New, Open and Save behave as in any document-based program.
#pragma once

#include "framework/Document.h"

class CVirelmoDoc : public CDocument
{
public:
    BOOL OnNewDocument() override;
    // Saves the empty document, but never over a file that holds sound (the Save is one key
    // away from playing, and the dialog starts among the sound files): a box says so and
    // nothing is written.
    BOOL OnSaveDocument(const QString& strPathName) override;
    // Reads and writes nothing.
    void Serialize(QIODevice* pFile, bool bStoring) override;
};
