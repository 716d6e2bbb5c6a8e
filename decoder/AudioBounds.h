// Where the audio of an MPEG audio file lies between the tags around it: after an ID3v2 tag at
// its start, before the ID3v1, APE and Lyrics3 tags at its end. Tags are metadata; their texts
// and pictures can hold byte runs that look like frame headers and would be played as noise.
// The decoder and the stream index both find the audio here.
#pragma once

#include <cstdio>

struct SAudioBounds
{
    long long nStart = 0; // the audio's first byte
    long long nEnd = 0;   // one past its last byte
};

// Size in bytes of the ID3v2 tag (header, body and footer) whose ten header bytes are at p, 0
// when they are no tag header.
long long Id3v2TagBytes(const unsigned char* p);

// The audio of pFile, a seekable file of nFileBytes bytes. Reads the tag headers; leaves the
// file's position anywhere.
SAudioBounds FindAudioBounds(FILE* pFile, long long nFileBytes);
