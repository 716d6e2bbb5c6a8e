// Finds one comment (COMM frame) of the ID3v2 tag at the start of a file by its description,
// reading no more of the tag than its frame headers and the comments themselves: a tag may
// hold large pictures before the comment. ID3v2.2, 2.3 and 2.4, unsynchronised or not; frames
// that are compressed or encrypted are passed over.
#pragma once

#include <cstdio>
#include <string>

// The text of the first comment of the tag at the start of pFile whose description is
// pszDescription, as ASCII (other characters become '?'); false when the file starts with no
// tag or the tag holds no such comment within the bounds read.
bool FindId3v2Comment(FILE* pFile, const char* pszDescription, std::string& strText);
